/*
 * Writes all of a string to a descriptor, retrying short and interrupted writes; returns 0, or the
 * errno of the write that failed.
 */
#include "platform/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

int writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace platform
