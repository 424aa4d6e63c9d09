/*
 * Reads a whole file into a string with a size cap and returns 0 or an errno value.
 * wholeFileErrorText turns such a value into a message.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

int readWholeFile(const std::string& path, std::size_t maxBytes, std::string& text) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    } else {
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                error = errno;
                break;
            }
            if (n == 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
            // Checked after each append, so a file of exactly maxBytes passes and anything larger
            // gives EFBIG.
            if (text.size() > maxBytes) {
                error = EFBIG;
                break;
            }
        }
    }
    ::close(fd);
    // On failure the caller never sees partial content.
    if (error != 0) text.clear();
    return error;
}

std::string wholeFileErrorText(int error, std::size_t maxBytes) {
    if (error == EFBIG) return "it is larger than " + std::to_string(maxBytes) + " bytes";
    return std::strerror(error);
}

}  // namespace platform
