/*
 * checkReadyDescriptor only asks fcntl for the access mode, so it fails for a closed or read-only
 * descriptor. signalReady reports a write error ahead of a close error.
 */
#include "ready_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/write_all.h"

namespace simulator {

std::string checkReadyDescriptor(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return std::strerror(errno);
    if ((flags & O_ACCMODE) == O_RDONLY) return "it is open for reading only";
    return {};
}

std::string signalReady(int fd, const std::string& line) {
    int error = platform::writeAll(fd, line + "\n");
    if (::close(fd) != 0 && error == 0) error = errno;
    return error == 0 ? std::string() : std::strerror(error);
}

}  // namespace simulator
