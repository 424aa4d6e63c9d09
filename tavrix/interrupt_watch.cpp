#include "interrupt_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <system_error>

namespace tavrix {
namespace {

// The self-pipe: the handler writes a byte per interrupt, the waiter polls
// the read end. Only one watch exists at a time (the tool runs one command).
std::atomic<int> gWakeWrite{-1};
int gWakeRead = -1;
std::atomic<int> gInterrupts{0};
std::atomic<int> gTaken{1};
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction gPreviousInt {};
struct sigaction gPreviousTerm {};

extern "C" void onInterrupt(int signal) {
    const int saved = errno;
    if (++gInterrupts > gTaken.load()) {
        // Ends the program as the default action does: delivered again once
        // this handler returns and the signal is unblocked.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
    } else if (const int fd = gWakeWrite.load(); fd >= 0) {
        const char byte = 1;
        // Cannot fail but for a full pipe, which already reports interrupts.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

InterruptWatch::InterruptWatch(int taken) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    gWakeRead = fds[0];
    gWakeWrite.store(fds[1]);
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
        ::close(gWakeWrite.exchange(-1));
        ::close(gWakeRead);
        throw std::system_error(e, std::generic_category(), "sigaction");
    }
}

InterruptWatch::~InterruptWatch() {
    ::sigaction(SIGINT, &gPreviousInt, nullptr);
    ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
    ::close(gWakeWrite.exchange(-1));
    ::close(gWakeRead);
    gWakeRead = -1;
}

bool InterruptWatch::wait(std::chrono::milliseconds slice) {
    pollfd fd{gWakeRead, POLLIN, 0};
    // Whether it timed out or a signal cut it short, the pipe tells.
    ::poll(&fd, 1, static_cast<int>(slice.count()));
    char byte = 0;
    return ::read(gWakeRead, &byte, 1) == 1;
}

}  // namespace tavrix
