// The serial line on a POSIX terminal device: a real port or a pseudo-terminal.
//
// The descriptor stays non-blocking; every wait is a poll() on the device and
// on a wake-up descriptor, so that the read and write timeouts are kept to
// the millisecond rules of the line and cancel() from another thread ends a
// wait at once.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <mutex>
#include <optional>

#include "line_termios.h"
#include "serial_device_check.h"
#include "platform/serial_line.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>;

constexpr uint32_t kMaxTimeout = 0xFFFFFFFF;  // "all bits set" in a timeout value
// Limits beyond this are treated as no limit (and keep time arithmetic safe).
constexpr uint64_t kLongestLimitMs = uint64_t{1} << 40;  // about 35 years

// The deadline of an operation on n bytes: constant + multiplier * n after
// `start`, or none when both values are 0.
Deadline totalDeadline(Clock::time_point start, uint32_t constant, uint32_t multiplier, std::size_t n) {
    if (constant == 0 && multiplier == 0) return std::nullopt;
    if (multiplier != 0 && n > kLongestLimitMs / multiplier) return std::nullopt;
    const uint64_t limitMs = uint64_t{constant} + uint64_t{multiplier} * n;
    return start + std::chrono::milliseconds(limitMs);
}

Deadline earlier(Deadline a, Deadline b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

// How one read call waits, derived from the timeouts in force.
struct ReadPlan {
    Deadline total;
    std::optional<std::chrono::milliseconds> interval;  // largest gap between bytes
    bool endOnFirstBytes = false;                      // return as soon as anything arrived
};

// Unix98 pseudo-terminal slaves have the majors 136 to 143.
bool isPseudoTerminal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    return major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

ReadPlan planRead(const CommTimeouts& t, Clock::time_point start, std::size_t n) {
    ReadPlan plan;
    if (t.readInterval == kMaxTimeout && t.readTotalMultiplier == 0 && t.readTotalConstant == 0) {
        // Take what has arrived already and never wait.
        plan.total = start;
        return plan;
    }
    if (t.readInterval == kMaxTimeout && t.readTotalMultiplier == kMaxTimeout && t.readTotalConstant != 0 &&
        t.readTotalConstant != kMaxTimeout) {
        // Return with whatever is there, else with the first bytes to arrive
        // within the constant.
        plan.total = start + std::chrono::milliseconds(t.readTotalConstant);
        plan.endOnFirstBytes = true;
        return plan;
    }
    plan.total = totalDeadline(start, t.readTotalConstant, t.readTotalMultiplier, n);
    if (t.readInterval != 0) plan.interval = std::chrono::milliseconds(t.readInterval);
    return plan;
}

int pollTimeoutUntil(Clock::time_point deadline, Clock::time_point now) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// Asks the driver for low latency; `changed` tells whether the flag was
// off before and is on now (the line puts it back at close).
bool requestLowLatency(int fd, bool& changed) {
    changed = false;
    serial_struct info{};
    if (::ioctl(fd, TIOCGSERIAL, &info) != 0) return false;
    if (info.flags & ASYNC_LOW_LATENCY) return true;
    info.flags |= ASYNC_LOW_LATENCY;
    if (::ioctl(fd, TIOCSSERIAL, &info) != 0) return false;
    serial_struct granted{};
    changed = ::ioctl(fd, TIOCGSERIAL, &granted) == 0 && (granted.flags & ASYNC_LOW_LATENCY) != 0;
    return changed;
}

void dropLowLatency(int fd) {
    serial_struct info{};
    if (::ioctl(fd, TIOCGSERIAL, &info) != 0) return;
    info.flags &= ~ASYNC_LOW_LATENCY;
    ::ioctl(fd, TIOCSSERIAL, &info);
}

class PosixSerialLine final : public SerialLine {
public:
    // Takes over `fd`, which is open and locked.
    PosixSerialLine(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    ~PosixSerialLine() override {
        // The device is left as it was found: whatever uses it next (a
        // terminal program, another tool) gets its own settings back.
        if (savedSettings_) ::tcsetattr(fd_, TCSANOW, &*savedSettings_);
        if (lowLatencyChanged_) dropLowLatency(fd_);
        // A pseudo-terminal keeps its exclusive flag while the other side is
        // open; leave the device openable for whoever comes next.
        if (exclusive_) ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        if (wakeFd_ >= 0) ::close(wakeFd_);
    }

    PosixSerialLine(const PosixSerialLine&) = delete;
    PosixSerialLine& operator=(const PosixSerialLine&) = delete;

    // Completes the open: exclusive use, wake-up descriptor, low latency
    // where the driver grants it, and the default line settings.
    int start() {
        termios found{};
        if (::tcgetattr(fd_, &found) != 0) return errno;
        savedSettings_ = found;
        if (::ioctl(fd_, TIOCEXCL) != 0) return errno;
        exclusive_ = true;
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd_ < 0) return errno;
        lowLatency_ = requestLowLatency(fd_, lowLatencyChanged_);
        return applySettings(LineSettings{});
    }

    int applySettings(const LineSettings& settings) override {
        const int error = applyRawLineSettings(fd_, settings);
        if (error == 0) settings_ = settings;
        return error;
    }

    double byteTimeMs() const override {
        // A pseudo-terminal passes bytes on at once, whatever its speed.
        if (isPseudoTerminal(fd_)) return 0.0;
        const unsigned bits = 1 + settings_.dataBits + (settings_.parity == 'n' ? 0 : 1) + settings_.stopBits;
        return settings_.baud == 0 ? 0.0 : bits * 1000.0 / settings_.baud;
    }

    int setBufferSizes(std::size_t receive, std::size_t transmit) override {
        // The driver sizes its own queues; only nonsense is refused.
        return receive == 0 || transmit == 0 ? EINVAL : 0;
    }

    int setTimeouts(const CommTimeouts& timeouts) override {
        std::lock_guard lock(timeoutsMutex_);
        timeouts_ = timeouts;
        return 0;
    }

    int purge() override {
        if (cancelled_.load()) return ECANCELED;
        return ::tcflush(fd_, TCIOFLUSH) == 0 ? 0 : errno;
    }

    int setRts(bool high) override {
        int bits = TIOCM_RTS;
        return ::ioctl(fd_, high ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? 0 : errno;
    }

    int write(const uint8_t* data, std::size_t n, std::size_t& written) override {
        written = 0;
        if (cancelled_.load()) return ECANCELED;
        if (n == 0) return 0;
        if (data == nullptr) return EINVAL;
        const CommTimeouts t = timeouts();
        const Deadline deadline = totalDeadline(Clock::now(), t.writeTotalConstant, t.writeTotalMultiplier, n);
        bool hungUp = false;
        for (;;) {
            const ssize_t count = ::write(fd_, data + written, n - written);
            if (count > 0) {
                written += static_cast<std::size_t>(count);
                if (written == n) return 0;
                continue;
            }
            if (count < 0 && errno != EAGAIN && errno != EINTR) return errno;
            if (hungUp) return EIO;
            short revents = 0;
            if (const int error = waitReady(POLLOUT, deadline, revents)) return error;
            if (revents == 0) return ETIMEDOUT;
            // Try once more after a hangup: the write itself says why it fails.
            hungUp = (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        }
    }

    int read(uint8_t* buffer, std::size_t n, std::size_t& received) override {
        received = 0;
        if (cancelled_.load()) return ECANCELED;
        if (n == 0) return 0;
        if (buffer == nullptr) return EINVAL;
        const ReadPlan plan = planRead(timeouts(), Clock::now(), n);
        Deadline intervalDeadline;  // starts with the first byte
        bool hungUp = false;
        for (;;) {
            const ssize_t count = ::read(fd_, buffer + received, n - received);
            if (count > 0) {
                received += static_cast<std::size_t>(count);
                if (received == n || plan.endOnFirstBytes) return 0;
                if (plan.interval) intervalDeadline = Clock::now() + *plan.interval;
                continue;
            }
            if (count < 0 && errno != EAGAIN && errno != EINTR) return errno;
            // Nothing more is buffered.
            if (hungUp) return EIO;
            short revents = 0;
            if (const int error = waitReady(POLLIN, earlier(plan.total, intervalDeadline), revents)) return error;
            if (revents == 0) return 0;  // timed out with what has arrived
            // Bytes that came before a hangup are still read; then it ends.
            hungUp = (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        }
    }

    void cancel() override {
        cancelled_.store(true);
        const uint64_t one = 1;
        // Cannot fail short of a counter overflow, which still leaves it readable.
        [[maybe_unused]] const ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
    }

    std::string devicePath() const override { return path_; }
    bool lowLatency() const override { return lowLatency_; }

private:
    CommTimeouts timeouts() const {
        std::lock_guard lock(timeoutsMutex_);
        return timeouts_;
    }

    // Waits until the device reports one of `events` (or a hangup or error),
    // the deadline passes, or the line is cancelled. Returns 0 with the
    // device's poll events in `revents` (0 when the deadline passed), or
    // ECANCELED, or the errno of a failing poll.
    int waitReady(short events, Deadline deadline, short& revents) {
        revents = 0;
        for (;;) {
            if (cancelled_.load()) return ECANCELED;
            int timeoutMs = -1;
            if (deadline) {
                const auto now = Clock::now();
                if (now >= *deadline) return 0;
                timeoutMs = pollTimeoutUntil(*deadline, now);
            }
            pollfd fds[2] = {{fd_, events, 0}, {wakeFd_, POLLIN, 0}};
            const int ready = ::poll(fds, 2, timeoutMs);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (fds[1].revents != 0) return ECANCELED;
            if (fds[0].revents != 0) {
                revents = fds[0].revents;
                return 0;
            }
        }
    }

    const int fd_;
    const std::string path_;
    int wakeFd_ = -1;          // set by start(), before any other thread sees the line
    bool exclusive_ = false;   // likewise
    bool lowLatency_ = false;  // likewise
    LineSettings settings_;    // the settings in force
    bool lowLatencyChanged_ = false;        // likewise
    std::optional<termios> savedSettings_;  // likewise: the settings found at open
    std::atomic<bool> cancelled_{false};
    mutable std::mutex timeoutsMutex_;
    CommTimeouts timeouts_;
};

}  // namespace

std::unique_ptr<SerialLine> openPosixSerialLine(const std::string& devicePath, int& error) {
    error = 0;
    if (devicePath.empty()) {
        error = ENOENT;
        return nullptr;
    }
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    // Refused before anything of the device is changed.
    if ((error = serialDeviceProblem(fd)) != 0) {
        ::close(fd);
        return nullptr;
    }
    // The advisory lock also keeps out a second opener with the privilege to
    // pass the terminal's exclusive flag.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return nullptr;
    }
    auto line = std::make_unique<PosixSerialLine>(fd, devicePath);
    if ((error = line->start()) != 0) return nullptr;
    return line;
}

}  // namespace platform
