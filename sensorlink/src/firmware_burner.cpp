/*
 * Turns a firmware text of hexadecimal byte values into an image and sends it over a serial line
 * one frame at a time. parseFirmwareText reads the text. countFrames checks that the image divides
 * into frames, each made of two big-endian length bytes followed by that many bytes. send writes
 * each frame, waits for a one-byte reply and retries the frame after a bad reply. Progress and
 * messages go to the message log and, while download has set one, to a watch that can also ask for
 * cancellation; setPort resets all counters and the watch.
 */
#include "sensorlink/firmware_burner.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "devkit/platform_services.h"
#include "platform/whole_file.h"
#include "sensorlink/firmware_file_check.h"

namespace sensorlink {
std::vector<uint8_t> parseFirmwareText(const std::string& text, bool& tooLarge, FirmwareTextStop* stop) {
    std::vector<uint8_t> image;
    tooLarge = false;
    if (stop) *stop = FirmwareTextStop{};
    // The reason for stopping is recorded only when the caller passed somewhere to keep it.
    const auto stopAt = [stop](FirmwareTextStop::Fault fault, std::size_t offset) {
        if (stop) *stop = FirmwareTextStop{fault, offset};
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        if (Platform::hexDigit(text[i]) < 0) {
            stopAt(FirmwareTextStop::Fault::NotHexadecimal, i);
            break;
        }
        // The whole run of digits is measured before any of it is kept. A
        // byte may stand alone as one digit ("A B" is 0A 0B), but a longer
        // run of an odd count has lost a digit somewhere, and which byte it
        // belonged to cannot be told.
        std::size_t end = i;
        while (end < text.size() && Platform::hexDigit(text[end]) >= 0) ++end;
        const std::size_t digits = end - i;
        if (digits > 1 && digits % 2 != 0) {
            stopAt(FirmwareTextStop::Fault::OddDigits, i);
            break;
        }
        // For example, "1A2B 3" gives 1A and 2B from the four-digit run, then 03 from the lone
        // digit.
        for (; i < end; i += digits == 1 ? 1 : 2) {
            // The limit is checked before each push, so an image of exactly kMaxFirmwareImage
            // bytes passes and only one byte more sets tooLarge.
            if (image.size() == kMaxFirmwareImage) {
                tooLarge = true;
                return image;
            }
            const int high = digits == 1 ? 0 : Platform::hexDigit(text[i]);
            const int low = Platform::hexDigit(text[digits == 1 ? i : i + 1]);
            image.push_back(static_cast<uint8_t>(high * 16 + low));
        }
    }
    return image;
}

}  // namespace sensorlink

using namespace sensorlink;

void FirmwareBurner::setPort(platform::SerialLine* line) {
    port = line;
    messages.clear();
    written_ = 0;
    size_ = 0;
    framesWritten_ = 0;
    frames_ = 0;
    // A new port clears any cancel request and drops the watch, so an earlier run can neither stop
    // the next run nor report into it.
    cancelled_ = false;
    watch_ = nullptr;
}

void FirmwareBurner::cancel() { cancelled_ = true; }

// Either the burner's own flag or the current watch can stop a download.
bool FirmwareBurner::cancelWanted() const { return cancelled_.load() || (watch_ != nullptr && watch_->cancelWanted()); }

void FirmwareBurner::note(const std::string& line) {
    messages.append(line);
    if (watch_ != nullptr) watch_->tellMessage(line);
}

void FirmwareBurner::tellProgress() {
    if (watch_ != nullptr) watch_->tellProgress({written_.load(), size_.load(), framesWritten_.load(), frames_.load()});
}

void FirmwareBurner::message(const char* pattern, ...) {
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    // Output longer than the 511 characters the buffer holds is cut short.
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    note(buffer);
}

bool FirmwareBurner::acceptsFile(const std::string& path) {
    const FirmwareFileCheck check = checkFirmwareFile(path);
    if (!check.usable)
        message("Firmware file '%s' refused: %s; the sensor was not sent into its bootloader", path.c_str(),
                check.reason.c_str());
    return check.usable;
}

std::optional<std::size_t> FirmwareBurner::countFrames(const std::vector<uint8_t>& image) {
    std::size_t start = 0;
    std::size_t frames = 0;
    while (start < image.size()) {
        const std::size_t frameSize =
            (start + 1 < image.size() ? (std::size_t{image[start]} << 8 | image[start + 1]) : 0) + 2;
        if (start + 1 >= image.size() || start + frameSize > image.size()) {
            message("Firmware file damaged: the frame at byte %zu needs %zu bytes but the image ends after %zu bytes; "
                    "nothing was sent",
                    start, start + 1 >= image.size() ? std::size_t{2} : frameSize, image.size() - start);
            return std::nullopt;
        }
        start += frameSize;
        ++frames;
    }
    return frames;
}

int FirmwareBurner::download(const std::string& path, DownloadWatch* watch) {
    // With no watch given, the run reports to whatever watch is already set.
    if (watch == nullptr) return send(path);
    // The watch given serves this run only.
    DownloadWatch* const before = std::exchange(watch_, watch);
    const int result = send(path);
    watch_ = before;
    return result;
}

int FirmwareBurner::send(const std::string& path) {
    // A file that cannot be read whole (missing, a folder, a read error, or
    // endless like a device) sends nothing: the sensor stays in its
    // bootloader, and the result must say that no firmware went over.
    std::string text;
    if (const int error = platform::readWholeFile(path, kMaxFirmwareTextBytes, text)) {
        message("Unable to open firmware file '%s'", path.c_str());
        if (error == EFBIG)
            message("The file is larger than any firmware text (more than %zu bytes); nothing was sent",
                    kMaxFirmwareTextBytes);
        // Every refusal before the first frame returns 0, the same result as a failed send.
        return 0;
    }
    bool tooLarge = false;
    FirmwareTextStop stop;
    const std::vector<uint8_t> image = parseFirmwareText(text, tooLarge, &stop);
    if (tooLarge) {
        message("Firmware file too large: the image holds more than %zu bytes; nothing was sent", kMaxFirmwareImage);
        return 0;
    }
    if (stop.fault != FirmwareTextStop::Fault::None) {
        message("Firmware file damaged: %s; nothing was sent", describeFirmwareTextStop(text, stop).c_str());
        return 0;
    }
    const std::optional<std::size_t> frames = countFrames(image);
    // countFrames has already logged the reason.
    if (!frames) return 0;
    // An empty image needs no port: it skips the loop and ends with result 1 and nothing sent.
    if (!image.empty() && !port) {
        message("Error in WriteFile. Error = %d", EBADF);
        return 0;
    }

    const std::size_t total = image.size();
    // The count first: a reader that sees the size sees the count too.
    frames_ = *frames;
    size_ = total;
    tellProgress();
    int result = 1;
    std::size_t start = 0;
    std::size_t written = 0;
    int retries = 0;
    // Each pass handles one frame: purge, write, then read one reply byte. Any port error sets
    // result to 0, which ends the loop after that pass.
    while (start < total && result == 1) {
        if (cancelWanted()) {
            message("Download abandoned after %d of %d bytes", static_cast<int>(written), static_cast<int>(total));
            result = 0;
            break;
        }
        // countFrames has shown that both length bytes and the whole frame lie inside the image.
        const std::size_t frameSize = (std::size_t{image[start]} << 8 | image[start + 1]) + 2;
        message("%d of %d bytes written (%01.01f%%)", static_cast<int>(written), static_cast<int>(total),
                static_cast<double>(written) / static_cast<double>(total) * 100.0);
        if (int e = port->purge()) {
            message("Error in PurgeComm. Error = %d", e);
            result = 0;
        }
        std::size_t sent = 0;
        if (int e = port->write(&image[start], frameSize, sent)) {
            message("Error in WriteFile. Error = %d", e);
            result = 0;
        }
        uint8_t reply = 0;
        std::size_t received = 0;
        if (int e = port->read(&reply, 1, received)) {
            message("Error in ReadFile. Error = %d", e);
            result = 0;
        }
        // Only an accepted frame moves start forward; any other reply resends the same frame on
        // the next pass.
        if (received == 1 && reply == kFrameAccepted) {
            retries = 0;
            written += sent;
            written_ = written;
            ++framesWritten_;
            start += frameSize;
            if (watch_ != nullptr) watch_->firstFrameAccepted = true;
            tellProgress();
            continue;
        }
        if (received == 1)
            message("Invalid write frame response of $%02X", reply);
        else
            message("No write frame response received");
        // retries counts bad replies in a row: the fourth in a row stops the download, and an
        // accepted frame sets the count back to zero.
        if (++retries > 3) {
            message("Retries exceeded");
            result = 0;
        }
    }
    return result;
}
