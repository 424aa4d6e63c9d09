/*
 * Creates a pseudo-terminal pair: it opens the master, grants and unlocks the slave, opens the
 * slave by name, sets it to raw 4800 baud, and makes the master non-blocking. Each failure returns
 * its error number; descriptors opened so far close with their UniqueFds, and `out` changes only
 * on success.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>

#include <cerrno>

namespace simulator {

int openPseudoTerminal(PseudoTerminal& out) {
    UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master) return errno;
    if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) return errno;
    char name[128];
    // ptsname_r returns its error number instead of setting errno.
    if (const int e = ::ptsname_r(master.get(), name, sizeof name); e != 0) return e;
    UniqueFd slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave) return errno;

    termios settings{};
    if (::tcgetattr(slave.get(), &settings) != 0) return errno;
    ::cfmakeraw(&settings);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver.
    settings.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&settings, B4800);
    ::cfsetospeed(&settings, B4800);
    if (::tcsetattr(slave.get(), TCSANOW, &settings) != 0) return errno;

    const int flags = ::fcntl(master.get(), F_GETFL);
    if (flags < 0 || ::fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) != 0) return errno;

    out.master = std::move(master);
    out.slave = std::move(slave);
    out.slavePath = name;
    return 0;
}

}  // namespace simulator
