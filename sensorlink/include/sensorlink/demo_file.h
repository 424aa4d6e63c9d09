#pragma once
// The demonstration file that stands in for a sensor: one "%02X:%08X" line
// per field, CR LF line ends. Reads take the first line whose number's low
// byte is the field; a missing field gets a FFFFFFFF line appended. Writes
// replace the matching line; only a line of exactly the new line's length is
// overwritten in place, any other by replacing the whole file at once
// (platform/atomic_file.h), so that no other line is touched. A file that
// may not be written is played as it is: its permission bits are never
// changed.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace sensorlink {

class DemoFile {
public:
    DemoFile() = default;
    DemoFile(const DemoFile&) = delete;
    DemoFile& operator=(const DemoFile&) = delete;
    ~DemoFile();

    // Every access reads the whole file; a longer one is refused.
    static constexpr std::size_t kMaxBytes = 1 << 20;

    // Opens an existing file (never creates it) for reading and writing, or
    // only for reading when it is read-only: when it has no write permission
    // bit at all (whoever asks, root too) or the caller may not write it.
    // Returns 0 or an errno value: EISDIR for a folder, EINVAL for anything
    // else that is not a regular file (a device), EFBIG for a file longer
    // than kMaxBytes.
    int open(const std::string& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // The open file is played read-only: a read of a missing field gives
    // FFFFFFFF without appending a line for it, and writes are held in
    // memory until the file is closed (a sensor that does not keep them);
    // the file stays as it is.
    bool isReadOnly() const { return readOnly_.load(); }

    // Both return false when no file is open or the file cannot be read or
    // written; `line` receives the line read or written, without line end.
    // `found` tells whether the field had a line (else `value` is untouched).
    bool read(uint8_t field, int32_t& value, bool& found, std::string& line);
    bool write(uint8_t field, int32_t value, std::string& line);

private:
    struct Match {
        bool found = false;
        std::size_t start = 0;   // offset of the line
        std::size_t length = 0;  // length without line end
    };
    bool load(std::string& content) const;
    static Match findLine(const std::string& content, uint8_t field);
    bool append(const std::string& content, const std::string& line);
    bool replaceWhole(const std::string& content);

    int fd_ = -1;
    std::string path_;
    // Set by open, read by the device's owner while the worker plays the file.
    std::atomic<bool> readOnly_{false};
    // A read-only file's writes, by field (the player's thread only).
    std::map<uint8_t, int32_t> heldWrites_;
};

std::string demoLine(uint8_t field, int32_t value);  // "%02X:%08X"

}  // namespace sensorlink
