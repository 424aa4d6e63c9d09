#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"
#include "platform/whole_file.h"

namespace tavrix {
namespace {

// What a file that is not a regular file is, for a message.
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe (FIFO)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}


}  // namespace

std::optional<std::string> readInputFile(const std::string& path, std::size_t maxBytes, InputFile& file) {
    file.path = path;
    file.text.clear();
    // O_NONBLOCK: opening a pipe waits for a writer, a serial line for its
    // carrier; neither is a file to read, and the kind is known only once
    // it is open. O_NOCTTY: a terminal named here never becomes ours.
    const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return std::string(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::string(std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return "it is " + kindOf(info.st_mode) + ", not a regular file";
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::string(std::strerror(errno));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > maxBytes) return platform::wholeFileErrorText(EFBIG, maxBytes);
    }
    file.text = std::move(text);
    return std::nullopt;
}

}  // namespace tavrix
