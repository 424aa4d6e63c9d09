#include "serial_device_check.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace platform {
namespace {

bool sameDevice(const struct stat& a, int otherFd) {
    struct stat b {};
    return ::isatty(otherFd) == 1 && ::fstat(otherFd, &b) == 0 && S_ISCHR(b.st_mode) && b.st_rdev == a.st_rdev;
}

}  // namespace

int serialDeviceProblem(int fd) {
    struct stat device {};
    if (::fstat(fd, &device) != 0) return errno;
    if (!S_ISCHR(device.st_mode) || ::isatty(fd) != 1) return ENOTTY;
    // Only the master side of a pseudo-terminal tells its number.
    unsigned number = 0;
    if (::ioctl(fd, TIOCGPTN, &number) == 0) return ENOTTY;
    // A terminal tells its session only to the processes it is the
    // controlling terminal of.
    if (::tcgetsid(fd) != -1) return ENOTTY;
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (sameDevice(device, standard)) return ENOTTY;
    return 0;
}

}  // namespace platform
