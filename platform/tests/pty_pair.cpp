/*
 * Wraps a pseudo-terminal's master descriptor so a test can act as the device at the far end of a
 * serial line. The constructor opens and unlocks the master and records the slave's path. send and
 * receive move bytes through the master, and closeMaster, which the destructor also runs, closes
 * it so the slave side sees its peer go away.
 */
#include "pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace platform::testing {

PtyPair::PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        // errno is copied into reason before close, which may overwrite it.
        const std::string reason = std::strerror(errno);
        if (master_ >= 0) ::close(master_);
        throw std::runtime_error("no pseudo-terminal: " + reason);
    }
    slavePath_ = name;
}

PtyPair::~PtyPair() { closeMaster(); }

void PtyPair::send(const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error(std::string("pty master write: ") + std::strerror(errno));
        sent += static_cast<std::size_t>(n);
    }
}

Bytes PtyPair::receive(std::size_t n, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Bytes got;
    while (got.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd fd{master_, POLLIN, 0};
        // A poll that times out or fails loops back, and the recomputed remaining time ends the
        // loop once the deadline has passed.
        if (::poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
        uint8_t buffer[256];
        const ssize_t count = ::read(master_, buffer, std::min(sizeof buffer, n - got.size()));
        if (count <= 0) break;
        got.insert(got.end(), buffer, buffer + count);
    }
    return got;
}

void PtyPair::closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

}  // namespace platform::testing
