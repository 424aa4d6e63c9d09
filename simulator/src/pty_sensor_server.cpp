#include "simulator/pty_sensor_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <optional>
#include <vector>

#include "line_pacer.h"
#include "pseudo_terminal.h"

namespace simulator {
namespace {

constexpr std::size_t kLoggedBytes = 16;

std::string hexBytes(const std::vector<uint8_t>& bytes) {
    std::string text;
    char part[4];
    for (std::size_t i = 0; i < bytes.size() && i < kLoggedBytes; ++i) {
        std::snprintf(part, sizeof part, i ? " %02X" : "%02X", bytes[i]);
        text += part;
    }
    if (bytes.size() > kLoggedBytes) text += " ... (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

void logFrame(const std::function<void(const std::string&)>& log, const FrameEvent& event) {
    log("received " + hexBytes(event.frame));
    if (event.replies.empty()) log("no reply");
    for (const auto& reply : event.replies) {
        std::string line = "reply " + hexBytes(reply.bytes);
        if (reply.delayMs > 0) line += " after " + std::to_string(reply.delayMs) + " ms";
        log(line);
    }
}

timespec toTimespec(LineClock::duration d) {
    if (d < LineClock::duration::zero()) d = LineClock::duration::zero();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

struct PtySensorServer::Session {
    PseudoTerminal pty;
    // Watches the slave for closes: a client that opened it exclusively
    // leaves the exclusive flag behind while the server still holds the
    // slave, and the next client could not open it. Invalid if the system
    // offers no watch; then only the first client may use exclusive access.
    UniqueFd closeWatch;
};

PtySensorServer::PtySensorServer(std::shared_ptr<SensorModel> model, PtyServerOptions options)
    : model_(std::move(model)), options_(std::move(options)) {}

PtySensorServer::~PtySensorServer() {
    stop();
    const int fd = stopFd_.exchange(-1);
    if (fd >= 0) ::close(fd);
}

int PtySensorServer::start() {
    std::lock_guard lock(stateMutex_);
    if (stopFd_.load() >= 0) return EBUSY;
    auto session = std::make_unique<Session>();
    if (const int e = openPseudoTerminal(session->pty); e != 0) return e;
    const int stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd < 0) return errno;
    session->closeWatch.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (session->closeWatch && ::inotify_add_watch(session->closeWatch.get(), session->pty.slavePath.c_str(),
                                                   IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0)
        session->closeWatch.reset();
    slavePath_ = session->pty.slavePath;
    stopFd_.store(stopFd);
    thread_ = std::thread(&PtySensorServer::serve, this, std::move(session));
    return 0;
}

std::string PtySensorServer::slavePath() const {
    std::lock_guard lock(stateMutex_);
    return slavePath_;
}

void PtySensorServer::requestStop() noexcept {
    const int fd = stopFd_.load();
    if (fd < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

void PtySensorServer::wait() {
    std::lock_guard joinLock(joinMutex_);
    std::thread serving;
    {
        std::lock_guard lock(stateMutex_);
        serving = std::move(thread_);
    }
    if (serving.joinable()) serving.join();
}

void PtySensorServer::stop() {
    requestStop();
    wait();
}

bool PtySensorServer::lineGone() const { return lineGone_.load(); }

int PtySensorServer::error() const { return error_.load(); }

void PtySensorServer::serve(std::unique_ptr<Session> session) {
    const int master = session->pty.master.get();
    LinePacer pacer(options_.lineTiming);
    std::deque<TimedByte> outgoing;
    std::vector<TimedByte> scheduled;
    std::vector<uint8_t> due;
    uint8_t input[4096];
    int requests = 0;
    int outgoingCycle = 0;      // the power cycle that the replies in `outgoing` belong to
    // A sensor without supply sends nothing: replies still on their way are
    // lost when the supply is cut, even if it is back by now.
    const auto loseRepliesIfPowerWasCut = [&] {
        const int cycle = model_->powerCycles();
        if (model_->rts() || cycle != outgoingCycle) {
            outgoing.clear();
            pacer.forgetReplies();
        }
        outgoingCycle = cycle;
    };
    bool closing = false;       // the last request has come: send its replies, then hang up
    bool waitWritable = false;  // the client's input buffer is full

    for (;;) {
        loseRepliesIfPowerWasCut();
        if (!waitWritable) {
            const auto now = LineClock::now();
            due.clear();
            for (const auto& b : outgoing) {
                if (b.due > now) break;
                due.push_back(b.byte);
            }
            if (!due.empty()) {
                const ssize_t n = ::write(master, due.data(), due.size());
                if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    error_.store(errno);
                    break;
                }
                const auto sent = static_cast<std::size_t>(n < 0 ? 0 : n);
                outgoing.erase(outgoing.begin(), outgoing.begin() + static_cast<std::ptrdiff_t>(sent));
                waitWritable = sent < due.size();
            }
        }
        // Hanging up discards what the client has not read yet, so the line
        // goes only once the last replies are out and the client moves on:
        // it sends again or lets go of the line.
        const bool lastRepliesSent = closing && outgoing.empty();

        // A bootloader that has heard nothing for its quiet limit restarts the
        // sensor; the limit is one of the times the poll below wakes up for.
        if (model_->idle(LineClock::now()) && options_.log) options_.log("bootloader quiet: the sensor restarts");

        pollfd fds[3] = {
            {master, static_cast<short>((closing && !lastRepliesSent ? 0 : POLLIN) | (waitWritable ? POLLOUT : 0)), 0},
            {stopFd_.load(), POLLIN, 0},
            {session->closeWatch.get(), POLLIN, 0},
        };
        std::optional<LineClock::time_point> wakeAt = model_->bootloaderQuietDeadline();
        if (!outgoing.empty() && !waitWritable) {
            // The next byte's absolute time, so that pacing errors do not add up.
            const auto due = outgoing.front().due;
            wakeAt = wakeAt ? std::min(*wakeAt, due) : due;
        }
        timespec timeout{};
        const timespec* wakeAfter = nullptr;
        if (wakeAt) {
            timeout = toTimespec(*wakeAt - LineClock::now());
            wakeAfter = &timeout;
        }
        if (::ppoll(fds, 3, wakeAfter, nullptr) < 0) {
            if (errno == EINTR) continue;
            error_.store(errno);
            break;
        }
        if (fds[1].revents) break;
        if (lastRepliesSent && ((fds[0].revents & POLLIN) || (fds[2].revents & POLLIN))) {
            session.reset();  // the client's side of the line hangs up
            lineGone_.store(true);
            return;
        }
        if (fds[2].revents & POLLIN) {
            char events[4096];
            while (::read(session->closeWatch.get(), events, sizeof events) > 0) {
            }
            ::ioctl(session->pty.slave.get(), TIOCNXCL);
        }
        if (fds[0].revents & POLLOUT) waitWritable = false;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master, input, sizeof input);
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                error_.store(errno);
                break;
            }
            if (n <= 0) continue;
            scheduled.clear();
            loseRepliesIfPowerWasCut();  // before the pacer places the new replies
            const auto events =
                pacer.feed(*model_, input, static_cast<std::size_t>(n), LineClock::now(), scheduled);
            outgoing.insert(outgoing.end(), scheduled.begin(), scheduled.end());
            for (const auto& event : events) {
                if (options_.log) logFrame(options_.log, event);
                ++requests;
            }
            if (options_.goneAfterRequests > 0 && requests >= options_.goneAfterRequests) closing = true;
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // Cannot happen while the slave is held open; end rather than spin.
            error_.store(EIO);
            break;
        }
    }
}

}  // namespace simulator
