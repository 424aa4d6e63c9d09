#include "platform/interrupt_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <system_error>

namespace platform {
namespace {

// The self-pipes: the handler writes a byte per interrupt to the wake pipe,
// which the waits drain, and one to the sticky pipe, which nobody reads.
// The release pipe ends waitForNext.
std::atomic<int> gWakeWrite{-1};
int gWakeRead = -1;
std::atomic<int> gStickyWrite{-1};
int gStickyRead = -1;
int gReleaseRead = -1;
int gReleaseWrite = -1;
std::atomic<int> gInterrupts{0};
std::atomic<int> gLastSignal{0};
std::atomic<int> gTaken{1};
std::atomic<bool> gHungUp{false};
static_assert(std::atomic<int>::is_always_lock_free);
// The signals an interrupt comes as: Ctrl-C, a request to end, and the
// terminal or session gone (a closed window, a dropped remote login).
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[std::size(kInterruptSignals)] {};
struct sigaction gPreviousPipe {};

void restorePrevious() {
    for (std::size_t i = 0; i < std::size(kInterruptSignals); ++i)
        ::sigaction(kInterruptSignals[i], &gPrevious[i], nullptr);
    // After a hang-up the pipes stay gone for the rest of the program: the
    // writes it still makes (its last messages, the flush of its output)
    // must fail, not end it.
    if (!gHungUp.load()) ::sigaction(SIGPIPE, &gPreviousPipe, nullptr);
}

void restoreDefaultAndRaise(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

extern "C" void onInterrupt(int signal) {
    const int saved = errno;
    gLastSignal = signal;
    if (signal == SIGHUP) gHungUp = true;
    if (++gInterrupts > gTaken.load()) {
        // Ends the program as the default action does: delivered again once
        // this handler returns and the signal is unblocked.
        restoreDefaultAndRaise(signal);
    } else {
        const char byte = 1;
        for (const std::atomic<int>* pipe : {&gWakeWrite, &gStickyWrite}) {
            // Cannot fail but for a full pipe, which already reports interrupts.
            if (const int fd = pipe->load(); fd >= 0) [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
        }
    }
    errno = saved;
}

void closePipe(int& readEnd, int writeEnd) {
    if (writeEnd >= 0) ::close(writeEnd);
    if (readEnd >= 0) ::close(readEnd);
    readEnd = -1;
}

}  // namespace

InterruptWatch::InterruptWatch(int taken) {
    int wake[2], sticky[2], release[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    if (::pipe2(sticky, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(release, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int e = errno;
        ::close(wake[0]);
        ::close(wake[1]);
        throw std::system_error(e, std::generic_category(), "pipe2");
    }
    gWakeRead = wake[0];
    gWakeWrite.store(wake[1]);
    gStickyRead = sticky[0];
    gStickyWrite.store(sticky[1]);
    gReleaseRead = release[0];
    gReleaseWrite = release[1];
    gInterrupts = 0;
    gTaken = taken;
    gHungUp = false;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // No interrupt signal interrupts the handler of another, so the count is
    // one interrupt at a time.
    for (const int signal : kInterruptSignals) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    // A hang-up takes the pipes of standard output and error with it: a
    // write to them must fail with EPIPE, which the program can report
    // elsewhere, rather than end it unheard.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    bool installed = ::sigaction(SIGPIPE, &ignore, &gPreviousPipe) == 0;
    std::size_t done = 0;
    for (; installed && done < std::size(kInterruptSignals); ++done)
        installed = ::sigaction(kInterruptSignals[done], &action, &gPrevious[done]) == 0;
    if (!installed) {
        const int e = errno;
        for (std::size_t i = 0; i + 1 < done; ++i) ::sigaction(kInterruptSignals[i], &gPrevious[i], nullptr);
        ::sigaction(SIGPIPE, &gPreviousPipe, nullptr);
        closePipe(gWakeRead, gWakeWrite.exchange(-1));
        closePipe(gStickyRead, gStickyWrite.exchange(-1));
        closePipe(gReleaseRead, gReleaseWrite);
        throw std::system_error(e, std::generic_category(), "sigaction");
    }
}

InterruptWatch::~InterruptWatch() {
    restorePrevious();
    closePipe(gWakeRead, gWakeWrite.exchange(-1));
    closePipe(gStickyRead, gStickyWrite.exchange(-1));
    closePipe(gReleaseRead, gReleaseWrite);
    gReleaseWrite = -1;
}

bool InterruptWatch::wait(std::chrono::milliseconds slice) {
    pollfd fd{gWakeRead, POLLIN, 0};
    // Whether it timed out or a signal cut it short, the pipe tells.
    ::poll(&fd, 1, static_cast<int>(slice.count()));
    char byte = 0;
    return ::read(gWakeRead, &byte, 1) == 1;
}

bool InterruptWatch::waitForNext() {
    pollfd fds[2] = {{gWakeRead, POLLIN, 0}, {gReleaseRead, POLLIN, 0}};
    for (;;) {
        char byte = 0;
        if (::read(gWakeRead, &byte, 1) == 1) return true;
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
        if (fds[1].revents != 0) return false;
    }
}

void InterruptWatch::release() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gReleaseWrite, &byte, 1);
}

int InterruptWatch::interruptedFd() const { return gStickyRead; }

bool InterruptWatch::interrupted() const { return gInterrupts.load() > 0; }

int InterruptWatch::lastSignal() const { return gInterrupts.load() > 0 ? gLastSignal.load() : 0; }

std::optional<std::string> readLineUnlessInterrupted(int fd, const InterruptWatch& watch) {
    std::string line;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {watch.interruptedFd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (fds[1].revents != 0) return std::nullopt;
        // One byte at a time: what follows the line stays for whoever reads next.
        char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return std::nullopt;
        if (byte == '\n') return line;
        line += byte;
    }
}

void InterruptWatch::endAsTheDefault() {
    const int signal = gLastSignal.load() != 0 ? gLastSignal.load() : SIGINT;
    restorePrevious();
    restoreDefaultAndRaise(signal);
    std::_Exit(128 + signal);
}

}  // namespace platform
