/*
 * A text file that stands in for a sensor, with one "FF:VVVVVVVV" line per field. open keeps a
 * descriptor that is read-write when any write permission bit is set and read-only otherwise. Each
 * read or write loads the whole file and finds the field by the hex before the first colon. On a
 * read-only file, writes are held in memory and answer later reads. On a writable one, a field
 * that is read and absent is appended as -1. A replacement line of the same length is patched in
 * place; any other length rewrites the file atomically and reopens it.
 */
#include "sensorlink/demo_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "devkit/platform_services.h"
#include "platform/atomic_file.h"

namespace sensorlink {
namespace {
// pwrite may write less than asked, so the loop continues from where it stopped; EINTR is retried
// and any other error gives false.
bool writeAll(int fd, const char* data, std::size_t n, off_t offset) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, data, n, offset);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
        offset += w;
    }
    return true;
}
}  // namespace

std::string demoLine(uint8_t field, int32_t value) {
    char buffer[16];
    // 16 bytes hold the 11 characters and the NUL.
    std::snprintf(buffer, sizeof buffer, "%02X:%08X", field, static_cast<unsigned>(value));
    return buffer;
}

DemoFile::~DemoFile() { close(); }

int DemoFile::open(const std::string& path) {
    // Any earlier descriptor is closed first, so a failed open leaves none.
    close();
    // O_NONBLOCK: a pipe named here is refused below, not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The errno value; 0 means opened.
    if (fd < 0) return errno;
    struct stat st {};
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    // Every access reads the file whole: only a regular file of a sensible
    // size can stand in for a sensor.
    if (error == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
    if (error == 0 && !S_ISREG(st.st_mode)) error = EINVAL;
    if (error == 0 && static_cast<std::size_t>(st.st_size) > kMaxBytes) error = EFBIG;
    if (error != 0) {
        ::close(fd);
        return error;
    }
    // The file as it is: writable when it may be written, else read-only.
    // Its permission bits are the user's to change, never the player's.
    const int writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0
                             ? ::open(path.c_str(), O_RDWR | O_CLOEXEC)
                             : -1;
    if (writable >= 0) {
        ::close(fd);
        fd_ = writable;
    } else {
        ::fcntl(fd, F_SETFL, 0);
        fd_ = fd;
    }
    readOnly_ = writable < 0;
    heldWrites_.clear();
    path_ = path;
    return 0;
}

void DemoFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool DemoFile::load(std::string& content) const {
    // Reads from offset 0 in 4096-byte chunks until pread returns 0; EINTR is retried.
    content.clear();
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        const ssize_t r = ::pread(fd_, buffer, sizeof buffer, offset);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) return true;
        content.append(buffer, static_cast<std::size_t>(r));
        // The file may have grown since it was opened.
        if (content.size() > kMaxBytes) return false;
        offset += r;
    }
}

// The first line whose hex before its first colon matches the field in its low byte wins, and
// lines without a colon are skipped. The length excludes CR and LF: "1A:00000005\r\n" at the start
// gives {true, 0, 11}.
DemoFile::Match DemoFile::findLine(const std::string& content, uint8_t field) {
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        // A last piece without an LF runs to the end of the content.
        const std::size_t next = end == std::string::npos ? content.size() : end + 1;
        if (end == std::string::npos) end = content.size();
        std::size_t length = end - start;
        if (length > 0 && content[start + length - 1] == '\r') --length;
        const std::string line = content.substr(start, length);
        const auto colon = line.find(':');
        if (colon != std::string::npos && (Platform::hexToInt(line.substr(0, colon)) & 0xFF) == field)
            return {true, start, length};
        start = next;
    }
    return {};
}

bool DemoFile::append(const std::string& content, const std::string& line) {
    // A last line without its line end would otherwise run into the new one.
    std::string text = (!content.empty() && content.back() != '\n') ? "\r\n" : "";
    text += line + "\r\n";
    // Appended at the end as loaded, then fsync; a failure of either gives false.
    return writeAll(fd_, text.data(), text.size(), static_cast<off_t>(content.size())) && ::fsync(fd_) == 0;
}

bool DemoFile::replaceWhole(const std::string& content) {
    // The open descriptor still refers to the replaced file.
    if (platform::writeFileAtomically(path_, content) != 0) return false;
    ::close(fd_);  // still the replaced file: open the new one in its place
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    return fd_ >= 0;
}

bool DemoFile::read(uint8_t field, int32_t& value, bool& found, std::string& line) {
    std::string content;
    if (fd_ < 0 || !load(content)) return false;
    // Held writes answer before the file does, so a read-back after a write on a read-only file
    // sees the written value.
    if (const auto held = heldWrites_.find(field); held != heldWrites_.end()) {
        found = true;
        value = held->second;
        line = demoLine(field, value);
        return true;
    }
    const Match m = findLine(content, field);
    found = m.found;
    if (!m.found) {
        line = demoLine(field, -1);
        // found is false and value is left untouched. Only a writable file gets the -1 line; a
        // read-only one succeeds without it.
        return readOnly_ || append(content, line);
    }
    line = content.substr(m.start, m.length);
    // The line is returned as the file has it, and the value comes from after its first colon.
    value = static_cast<int32_t>(Platform::hexToInt(line.substr(line.find(':') + 1)));
    return true;
}

bool DemoFile::write(uint8_t field, int32_t value, std::string& line) {
    std::string content;
    if (fd_ < 0 || !load(content)) return false;
    line = demoLine(field, value);
    if (readOnly_) {
        // The file is never changed; the value lives only until the next open.
        heldWrites_[field] = value;
        return true;
    }
    const Match m = findLine(content, field);
    if (!m.found) return append(content, line);
    // Same length means an in-place overwrite: "1A:00000005" becomes "1A:0000000A". A line of
    // another length, such as "1A:5", forces a whole-file rewrite.
    if (m.length == line.size())
        return writeAll(fd_, line.data(), line.size(), static_cast<off_t>(m.start)) && ::fsync(fd_) == 0;
    content.replace(m.start, m.length, line);
    return replaceWhole(content);
}

}  // namespace sensorlink
