/*
 * Turns SIGINT and SIGTERM into callbacks through two non-blocking self-pipes. The async handler
 * writes one byte to each pipe. On the event loop, a QSocketNotifier drains the first pipe and
 * calls onInterrupt once. A background thread blocks on the second and calls atOnce at the first
 * byte, so some reaction happens even while the event loop is not running. The pipe descriptors
 * and saved handlers live in globals because the signal handler can reach nothing else, so only
 * one notifier may exist at a time.
 */
#include "interrupt_notifier.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <system_error>

namespace host {
namespace {

// The self-pipes: the handler writes a byte to each; the event loop reads
// one, the watcher thread the other.
std::atomic<int> gWakeWrite{-1};
// Plain int, since only the constructor, destructor, event-loop slot and fd() touch it, never the
// handler.
int gWakeRead = -1;
std::atomic<int> gWatchWrite{-1};
// The dispositions in force before construction, reinstalled by the destructor.
struct sigaction gPreviousInt {};
struct sigaction gPreviousTerm {};

// Uses only write(2), which may be called from a signal handler, and loads each descriptor
// atomically so a -1 stored by the destructor is seen.
extern "C" void onSignal(int) {
    // write may change errno, and the interrupted code may still be reading it, so it is put back
    // at the end.
    const int saved = errno;
    const char byte = 1;
    for (const std::atomic<int>* pipe : {&gWakeWrite, &gWatchWrite}) {
        if (const int fd = pipe->load(); fd >= 0) {
            // Fails only on a full pipe, which already tells of an interrupt.
            [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
        }
    }
    errno = saved;
}

}  // namespace

InterruptNotifier::InterruptNotifier(std::function<void()> onInterrupt, std::function<void()> atOnce)
    : onInterrupt_(std::move(onInterrupt)) {
    int fds[2];
    // O_NONBLOCK keeps the handler's write from ever blocking and lets the drain loop stop at an
    // empty pipe instead of waiting.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    gWakeRead = fds[0];
    gWakeWrite.store(fds[1]);
    int watchFds[2];
    // If the second pipe fails, the first pair is closed before throwing, since a throwing
    // constructor runs no destructor.
    if (::pipe2(watchFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        const int e = errno;
        ::close(gWakeWrite.exchange(-1));
        ::close(gWakeRead);
        throw std::system_error(e, std::generic_category(), "pipe2");
    }
    watchRead_ = watchFds[0];
    gWatchWrite.store(watchFds[1]);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The first interrupt is ours; the handler then reverts to the default.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    if (::sigaction(SIGINT, &action, &gPreviousInt) != 0 || ::sigaction(SIGTERM, &action, &gPreviousTerm) != 0) {
        const int e = errno;
        ::sigaction(SIGINT, &gPreviousInt, nullptr);
        ::close(gWakeWrite.exchange(-1));
        ::close(gWakeRead);
        ::close(gWatchWrite.exchange(-1));
        ::close(watchRead_);
        throw std::system_error(e, std::generic_category(), "sigaction");
    }
    // The notifier is set up after the handlers, so a signal arriving earlier only leaves its byte
    // in the pipe.
    notifier_ = std::make_unique<QSocketNotifier>(gWakeRead, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Reads until the empty non-blocking pipe returns -1, so several signals' bytes cause one
        // call.
        while (::read(gWakeRead, bytes, sizeof bytes) > 0) {
        }
        // handled_ limits onInterrupt to one call for the notifier's life.
        if (handled_) return;
        handled_ = true;
        interrupted_ = true;
        if (onInterrupt_) onInterrupt_();
    });
    watcher_ = std::thread([this, atOnce = std::move(atOnce)] { watch(atOnce); });
}

// Until the pipe's write end closes: the first byte is the interrupt.
void InterruptNotifier::watch(std::function<void()> atOnce) {
    pollfd readable{watchRead_, POLLIN, 0};
    bool called = false;
    for (;;) {
        // poll waits with no timeout, and a poll cut short by a signal just loops.
        if (::poll(&readable, 1, -1) < 0 && errno != EINTR) return;
        char bytes[16];
        const ssize_t count = ::read(watchRead_, bytes, sizeof bytes);
        // A zero-byte read means the destructor closed the write end, which is how the thread is
        // told to stop.
        if (count == 0) return;
        if (count < 0) continue;
        interrupted_ = true;
        // interrupted_ is set for every byte, but atOnce runs only for the first.
        if (!called && atOnce) atOnce();
        called = true;
    }
}

InterruptNotifier::~InterruptNotifier() {
    // The notifier goes first so it cannot fire on a descriptor about to be closed.
    notifier_.reset();
    ::sigaction(SIGINT, &gPreviousInt, nullptr);
    ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
    ::close(gWatchWrite.exchange(-1));
    // The join must follow closing gWatchWrite, which ends the thread's loop, and precede closing
    // watchRead_, which the thread still reads.
    watcher_.join();
    ::close(watchRead_);
    ::close(gWakeWrite.exchange(-1));
    ::close(gWakeRead);
    // After destruction fd() returns -1 rather than a closed descriptor number.
    gWakeRead = -1;
}

// The read end stays readable from the signal until the event-loop slot drains it.
int InterruptNotifier::fd() const { return gWakeRead; }

}  // namespace host
