#pragma once
// The far end of a socket for tests: a listening socket (TCP on 127.0.0.1 at
// a free port, or Unix-domain at a path) and a server that records what each
// connection sent. Every wait is bounded so that a failing test cannot hang.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

constexpr int kPeerWaitMs = 10000;  // a guard against hanging, never a measured time

// Owns one file descriptor.
class PeerFd {
public:
    PeerFd() = default;
    explicit PeerFd(int fd) : fd_(fd) {}
    PeerFd(PeerFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    PeerFd& operator=(PeerFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~PeerFd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

class TestListener {
public:
    // Listens on 127.0.0.1 at a port the system picks.
    static TestListener tcp() {
        TestListener l;
        l.fd_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (::bind(l.fd_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(l.fd_.get(), 8) != 0 ||
            ::getsockname(l.fd_.get(), reinterpret_cast<sockaddr*>(&a), &size) != 0)
            l.fd_.reset();
        l.port_ = ntohs(a.sin_port);
        return l;
    }
    // Listens on a Unix-domain socket at `path`.
    static TestListener unixAt(const std::string& path) {
        TestListener l;
        l.fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        if (::bind(l.fd_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(l.fd_.get(), 8) != 0)
            l.fd_.reset();
        return l;
    }

    // Listens on a Unix-domain socket named `name` in the abstract namespace.
    static TestListener abstractAt(const std::string& name) {
        TestListener l;
        l.fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const std::size_t size = std::min(name.size(), sizeof a.sun_path - 1);
        std::memcpy(a.sun_path + 1, name.data(), size);
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
        if (::bind(l.fd_.get(), reinterpret_cast<sockaddr*>(&a), length) != 0 || ::listen(l.fd_.get(), 8) != 0)
            l.fd_.reset();
        return l;
    }

    bool isOpen() const { return static_cast<bool>(fd_); }
    int fd() const { return fd_.get(); }
    uint16_t port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Stops listening: a connect to the port is then refused.
    void close() { fd_.reset(); }

    // The next connection, or an empty descriptor when none came.
    PeerFd acceptOne() {
        pollfd p{fd_.get(), POLLIN, 0};
        if (::poll(&p, 1, kPeerWaitMs) <= 0) return PeerFd();
        return PeerFd(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    }

private:
    PeerFd fd_;
    uint16_t port_ = 0;
};

// Serves one connection after another on a thread and keeps everything each
// one sent until it closed.
class RecordingServer {
public:
    explicit RecordingServer(TestListener listener)
        : listener_(std::move(listener)), stop_(::eventfd(0, EFD_CLOEXEC)), thread_([this] { serve(); }) {}
    ~RecordingServer() {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(stop_.get(), &one, sizeof one);
        thread_.join();
    }
    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    // What each closed connection sent, in order, once `count` have closed
    // (fewer if they did not come within the guard time).
    std::vector<std::string> closedConnections(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(kPeerWaitMs), [&] { return received_.size() >= count; });
        return received_;
    }

private:
    // Waits for `fd` to be readable; false when asked to stop.
    bool readable(int fd) {
        pollfd p[2] = {{fd, POLLIN, 0}, {stop_.get(), POLLIN, 0}};
        while (::poll(p, 2, -1) < 0)
            if (errno != EINTR) return false;
        return !(p[1].revents & POLLIN);
    }

    void serve() {
        while (readable(listener_.fd())) {
            PeerFd client(::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!client) continue;
            std::string bytes;
            char buffer[256];
            ssize_t n = 0;
            bool stopped = false;
            while (!(stopped = !readable(client.get())) && (n = ::read(client.get(), buffer, sizeof buffer)) > 0)
                bytes.append(buffer, static_cast<std::size_t>(n));
            if (stopped) return;
            std::lock_guard lock(mutex_);
            received_.push_back(std::move(bytes));
            changed_.notify_all();
        }
    }

    TestListener listener_;
    PeerFd stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> received_;
    std::thread thread_;  // last: starts once everything it uses exists
};

}  // namespace testsupport
