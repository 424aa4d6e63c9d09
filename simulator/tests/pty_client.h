#pragma once
// The client side of a pseudo-terminal, opened like a serial port, with
// reads bounded by a deadline so that a test cannot hang.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace simulator::testing {

class PtyClient {
public:
    explicit PtyClient(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
        if (fd_ < 0) return;
        termios t{};
        ::tcgetattr(fd_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd_, TCSANOW, &t);
        ::tcflush(fd_, TCIOFLUSH);
    }
    ~PtyClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    PtyClient(const PtyClient&) = delete;
    PtyClient& operator=(const PtyClient&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // As a serial port is opened: nobody else may open it meanwhile.
    bool makeExclusive() { return ::ioctl(fd_, TIOCEXCL) == 0; }

    // Returns the number of bytes written, or -1 with errno set.
    ssize_t send(const std::vector<uint8_t>& bytes) { return ::write(fd_, bytes.data(), bytes.size()); }

    // Up to n bytes, whatever has come when the deadline passes.
    std::vector<uint8_t> receive(std::size_t n, std::chrono::milliseconds within = std::chrono::seconds(10)) {
        std::vector<uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (bytes.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            uint8_t buffer[256];
            const ssize_t got = ::read(fd_, buffer, std::min(sizeof buffer, n - bytes.size()));
            if (got <= 0) break;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }

    // Whether the line hangs up within the time, leaving unread bytes unread.
    bool hangsUp(std::chrono::milliseconds within) {
        pollfd p{fd_, 0, 0};
        return ::poll(&p, 1, static_cast<int>(within.count())) > 0 && (p.revents & (POLLHUP | POLLERR));
    }

private:
    int fd_;
};

}  // namespace simulator::testing
