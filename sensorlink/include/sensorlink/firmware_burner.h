#pragma once
// Sends a firmware image to the sensor's bootloader over an open line: the
// image is read from a hexadecimal text file and sent as the length-prefixed
// frames it consists of, each acknowledged by the byte 0x11 and sent at most
// four times. Progress and errors go to a message list that a window may read
// while the download runs, and as they happen to the observer of the
// download's watch (sensorlink/download_watch.h), on the downloading thread.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/line_list.h"
#include "platform/serial_line.h"
#include "sensorlink/download_watch.h"

namespace sensorlink {

constexpr std::size_t kMaxFirmwareImage = 262144;
// The largest firmware text read: the largest image written as "FF" pairs
// with generous white space between them. A longer file cannot hold a
// usable image and is refused while it is read.
constexpr std::size_t kMaxFirmwareTextBytes = 8 * kMaxFirmwareImage;
constexpr uint8_t kFrameAccepted = 0x11;
// The message the stand-alone device adds to the burner's list when the
// sensor refused or did not answer the enter-bootloader command; the
// download then ends without sending any of the image.
constexpr const char* kBootloaderNotEntered = "The sensor did not enter its bootloader";

// Where and why reading a firmware text stopped before its end.
struct FirmwareTextStop {
    enum class Fault {
        None,            // read to the end (or to the image's limit)
        NotHexadecimal,  // a character that is neither a hexadecimal digit nor white space
        OddDigits,       // a run of digits that cannot pair up: a digit is missing
    };
    Fault fault = Fault::None;
    // The stray character, or the first digit of the odd run; npos for None.
    std::size_t offset = std::string::npos;
};

// Reads the image from hexadecimal text: two digits per byte, any white
// space or none between bytes, or one digit standing alone between white
// space. Reading stops at the first other character, and at the first run of
// three or more digits of an odd count (a digit lost there would shift every
// later byte by one digit). `tooLarge` tells
// that the text held more bytes than an image may have (the bytes beyond
// are not kept). `stop`, when given, gets where and why reading stopped
// early. A text that stopped early is not a firmware file: the image would
// be a part of what its writer meant.
std::vector<uint8_t> parseFirmwareText(const std::string& text, bool& tooLarge, FirmwareTextStop* stop = nullptr);

}  // namespace sensorlink

class FirmwareBurner {
public:
    // The line to send on (not owned); empties the message list, clears
    // an earlier cancel and lets go of the watch.
    void setPort(platform::SerialLine* port);
    // The watch of the download to come (not owned; null for none), until
    // the next setWatch or setPort: its observer gets the messages and the
    // progress, and its cancel stops the download like cancel().
    void setWatch(sensorlink::DownloadWatch* watch) { watch_ = watch; }
    // Ends the running download before its next frame (any thread): the
    // sensor stays in its bootloader with part of an image. A cancel for a
    // download not begun yet belongs to its watch (DownloadWatch::cancel):
    // setPort clears this one.
    void cancel();
    // Runs the whole download; 1 when every frame was accepted (also when the
    // file held no byte), 0 otherwise. Blocks the caller until done. A
    // `watch`, when given, is the download's watch (as setWatch) for this
    // run; the watch is told once the first frame has been accepted.
    int download(const std::string& path, sensorlink::DownloadWatch* watch = nullptr);
    // Checks the file's image (size, whole frames) before anything is sent;
    // a refused file gets a message that says why.
    bool acceptsFile(const std::string& path);
    // Adds `line` to the message list and tells the watch's observer.
    void note(const std::string& line);
    platform::LineList* getMessages() { return &messages; }

    // Bytes accepted so far and the image size of the running download.
    std::size_t bytesWritten() const { return written_.load(); }
    std::size_t imageSize() const { return size_.load(); }
    // Frames accepted so far and the image's frames; the count is known
    // whenever imageSize() is.
    std::size_t framesWritten() const { return framesWritten_.load(); }
    std::size_t frameCount() const { return frames_.load(); }

private:
    // The number of whole frames `image` consists of; nothing (with a
    // message) for an image that would send anything but whole frames.
    std::optional<std::size_t> countFrames(const std::vector<uint8_t>& image);
    // The download itself, with the watch set.
    int send(const std::string& path);
    void message(const char* pattern, ...) __attribute__((format(printf, 2, 3)));
    // Tells the watch's observer how far the download got.
    void tellProgress();
    bool cancelWanted() const;

    platform::SerialLine* port = nullptr;
    platform::LineList messages;
    std::atomic<std::size_t> written_{0};
    std::atomic<std::size_t> size_{0};
    std::atomic<std::size_t> framesWritten_{0};
    std::atomic<std::size_t> frames_{0};
    std::atomic<bool> cancelled_{false};
    // The thread that downloads (set before the download starts).
    sensorlink::DownloadWatch* watch_ = nullptr;
};
