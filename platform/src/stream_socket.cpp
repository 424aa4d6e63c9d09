/*
 * Line-oriented client over stream sockets. It connects to a Unix socket by path or abstract name,
 * or to a TCP host and port, then sends whole buffers and reads lines. Sockets are non-blocking.
 * Each operation fixes one deadline when it starts and waits in poll through waitFor, so the
 * timeout bounds the whole call. Bytes read past a line end stay in received_ for the next
 * readLine, and close and every connect discard them. A failure comes back as a SocketStatus with
 * an errno value and a message naming peer_.
 */
#include "platform/stream_socket.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// For example, 1500 ms gives "1500 ms".
std::string withMs(std::chrono::milliseconds t) { return std::to_string(t.count()) + " ms"; }

// Waits until `fd` shows one of `events` or the deadline passes. Returns 0,
// ETIMEDOUT or the errno value of poll.
int waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Rounding up means 0.4 ms left still polls for 1 ms, so the call does not give up early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return ETIMEDOUT;
        pollfd p{fd, events, 0};
        // poll takes an int timeout, so a longer wait is capped at INT_MAX and the loop recomputes
        // what is left.
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (r < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // r == 0 means poll's own timeout passed, and the next round returns ETIMEDOUT. Any
        // revents, even an error, counts as ready, and the caller's next call reports the error.
        if (r > 0) return 0;
    }
}

// A non-blocking connect finished by waiting for the socket to become
// writable; the connect's own result is then in SO_ERROR.
int connectWithin(int fd, const sockaddr* address, socklen_t length, Clock::time_point deadline) {
    if (::connect(fd, address, length) == 0) return 0;
    // After EINTR the connect goes on by itself, so it is waited for like EINPROGRESS.
    if (errno != EINPROGRESS && errno != EINTR) return errno;
    if (const int e = waitFor(fd, POLLOUT, deadline); e != 0) return e;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

int openSocket(int family) {
    // Non-blocking, so connect, send and recv return at once and only waitFor waits.
    return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

}  // namespace

bool splitHostPort(const std::string& address, std::string& host, std::string& port) {
    // The last colon splits host from port. For example, "[::1]:8080" gives host "::1" and port
    // "8080", while "::1:8080" is refused. On false, host and port are left untouched.
    const auto colon = address.rfind(':');
    if (colon == std::string::npos) return false;
    std::string h = address.substr(0, colon);
    const std::string p = address.substr(colon + 1);
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    else if (h.find(':') != std::string::npos) return false;  // an IPv6 address needs its brackets
    // At most five digits, so stol cannot overflow. "0" and "70000" still fail the range check
    // below.
    if (h.empty() || p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
    const long number = std::stol(p);
    if (number < 1 || number > 65535) return false;
    host = h;
    port = p;
    return true;
}

StreamSocket::~StreamSocket() { close(); }

// The moved-from socket gets -1, so its destructor closes nothing.
StreamSocket::StreamSocket(StreamSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), peer_(std::move(other.peer_)), received_(std::move(other.received_)) {}

StreamSocket& StreamSocket::operator=(StreamSocket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        peer_ = std::move(other.peer_);
        received_ = std::move(other.received_);
    }
    return *this;
}

void StreamSocket::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Clearing the buffer keeps bytes from one connection out of the lines of the next.
    received_.clear();
}

SocketStatus StreamSocket::failure(int error, const std::string& what) const {
    return SocketStatus{error, what + " " + peer_ + ": " + std::strerror(error)};
}

SocketStatus StreamSocket::connectUnix(const std::string& path, std::chrono::milliseconds timeout) {
    close();
    peer_ = path;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit in sun_path with its terminator, and an empty path is refused too.
    if (path.empty() || path.size() >= sizeof address.sun_path) return failure(ENAMETOOLONG, "connect to");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return connectLocal(address, sizeof address, timeout);
}

SocketStatus StreamSocket::connectAbstract(const std::string& name, std::chrono::milliseconds timeout) {
    close();
    peer_ = "@" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name follows a leading NUL byte; its length, not a terminator, ends it.
    if (name.empty() || name.size() + 1 > sizeof address.sun_path) return failure(ENAMETOOLONG, "connect to");
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // The address length ends the name. For example, "x" gives the offset of sun_path plus 2.
    return connectLocal(address, offsetof(sockaddr_un, sun_path) + 1 + name.size(), timeout);
}

SocketStatus StreamSocket::connectLocal(const sockaddr_un& address, std::size_t length,
                                        std::chrono::milliseconds timeout) {
    const int fd = openSocket(AF_UNIX);
    if (fd < 0) return failure(errno, "connect to");
    const int e = connectWithin(fd, reinterpret_cast<const sockaddr*>(&address), static_cast<socklen_t>(length),
                                Clock::now() + timeout);
    if (e != 0) {
        ::close(fd);
        if (e == ETIMEDOUT) return SocketStatus{e, "connect to " + peer_ + ": no connection within " + withMs(timeout)};
        return failure(e, "connect to");
    }
    fd_ = fd;
    return {};
}

SocketStatus StreamSocket::connectTcp(const std::string& host, const std::string& port,
                                      std::chrono::milliseconds timeout) {
    close();
    // For example, host "::1" and port "80" give peer_ "[::1]:80".
    peer_ = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + port;
    // One deadline covers resolving and every address tried.
    const auto deadline = Clock::now() + timeout;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port must be numeric, as splitHostPort ensures, so no service lookup happens.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int g = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); g != 0) {
        const std::string why = g == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(g);
        // Any resolution failure is reported as EHOSTUNREACH, with the resolver's reason in the
        // text.
        return SocketStatus{EHOSTUNREACH, "connect to " + peer_ + ": cannot resolve '" + host + "': " + why};
    }
    // Kept if the resolver returns no address at all.
    int lastError = EHOSTUNREACH;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        const int fd = openSocket(a->ai_family);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        lastError = connectWithin(fd, a->ai_addr, a->ai_addrlen, deadline);
        if (lastError == 0) {
            fd_ = fd;
            break;
        }
        ::close(fd);
        // The deadline is spent, so the remaining addresses are not tried.
        if (lastError == ETIMEDOUT) break;
    }
    ::freeaddrinfo(found);
    if (lastError == ETIMEDOUT)
        return SocketStatus{lastError, "connect to " + peer_ + ": no connection within " + withMs(timeout)};
    if (lastError != 0) return failure(lastError, "connect to");
    return {};
}

SocketStatus StreamSocket::sendAll(std::string_view bytes, std::chrono::milliseconds timeout) {
    if (fd_ < 0) return failure(ENOTCONN, "send to");
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a closed peer give EPIPE instead of raising SIGPIPE.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n >= 0) {
            // A partial send drops only what was taken, and the rest is sent again.
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return failure(errno, "send to");
        if (const int e = waitFor(fd_, POLLOUT, deadline); e != 0) {
            if (e == ETIMEDOUT) return SocketStatus{e, "send to " + peer_ + ": not taken within " + withMs(timeout)};
            return failure(e, "send to");
        }
    }
    return {};
}

void StreamSocket::shutdownSend() {
    // Only the sending side closes, so the peer sees end of input while this side can still read
    // its reply.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

SocketStatus StreamSocket::readLine(std::string& line, std::chrono::milliseconds timeout, std::size_t maxLength) {
    line.clear();
    if (fd_ < 0) return failure(ENOTCONN, "read from");
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // The buffer is searched first, so a line already received returns without waiting.
        if (const auto lf = received_.find('\n'); lf != std::string::npos) {
            line = received_.substr(0, lf);
            received_.erase(0, lf + 1);
            // A CR before the LF is dropped, so "ok\r\n" gives "ok".
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return {};
        }
        // Checked only when no LF is buffered. Each round adds up to 512 bytes, so with maxLength
        // 1000 the error can come at up to 1511 bytes.
        if (received_.size() > maxLength)
            return SocketStatus{EMSGSIZE, "read from " + peer_ + ": more than " + std::to_string(maxLength) +
                                              " bytes without a line end"};
        if (const int e = waitFor(fd_, POLLIN, deadline); e != 0) {
            if (e == ETIMEDOUT)
                return SocketStatus{e, "read from " + peer_ + ": no complete line within " + withMs(timeout)};
            return failure(e, "read from");
        }
        char buffer[512];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        // A peer that closes mid-line leaves its partial bytes in received_.
        if (n == 0) return SocketStatus{ECONNRESET, "read from " + peer_ + ": the connection closed before a line end"};
        if (n < 0) {
            // EAGAIN after poll reported ready sends the loop back to wait again.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return failure(errno, "read from");
        }
        received_.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace platform
