#include "platform/interrupt_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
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
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction gPreviousInt {};
struct sigaction gPreviousTerm {};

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
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Neither signal interrupts the handler of the other, so the count is
    // one interrupt at a time.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, &gPreviousInt) != 0 || ::sigaction(SIGTERM, &action, &gPreviousTerm) != 0) {
        const int e = errno;
        ::sigaction(SIGINT, &gPreviousInt, nullptr);
        closePipe(gWakeRead, gWakeWrite.exchange(-1));
        closePipe(gStickyRead, gStickyWrite.exchange(-1));
        closePipe(gReleaseRead, gReleaseWrite);
        throw std::system_error(e, std::generic_category(), "sigaction");
    }
}

InterruptWatch::~InterruptWatch() {
    ::sigaction(SIGINT, &gPreviousInt, nullptr);
    ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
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

void InterruptWatch::endAsTheDefault() {
    const int signal = gLastSignal.load() != 0 ? gLastSignal.load() : SIGINT;
    ::sigaction(SIGINT, &gPreviousInt, nullptr);
    ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
    restoreDefaultAndRaise(signal);
    std::_Exit(128 + signal);
}

}  // namespace platform
