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
int gWakeRead = -1;
std::atomic<int> gWatchWrite{-1};
struct sigaction gPreviousInt {};
struct sigaction gPreviousTerm {};

// Interrupts so far, the last one's signal, and whether a second one is
// offered to the watcher thread rather than ending the program.
std::atomic<int> gInterrupts{0};
std::atomic<int> gLastSignal{0};
std::atomic<bool> gSecondTaken{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Ends the program as the signal's default action does.
void endAsTheDefault(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

extern "C" void onSignal(int signal) {
    const int saved = errno;
    const int count = ++gInterrupts;
    gLastSignal = signal;
    if (count >= 3 || (count == 2 && !gSecondTaken.load())) {
        // Delivered once this handler returns, with the signal unblocked.
        endAsTheDefault(signal);
        errno = saved;
        return;
    }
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

InterruptNotifier::InterruptNotifier(std::function<void()> onInterrupt, std::function<void()> atOnce,
                                     std::function<bool()> onSecond)
    : onInterrupt_(std::move(onInterrupt)) {
    gInterrupts = 0;
    gSecondTaken = static_cast<bool>(onSecond);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    gWakeRead = fds[0];
    gWakeWrite.store(fds[1]);
    int watchFds[2];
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
    // The handler itself ends the program at an interrupt not taken.
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, &gPreviousInt) != 0 || ::sigaction(SIGTERM, &action, &gPreviousTerm) != 0) {
        const int e = errno;
        ::sigaction(SIGINT, &gPreviousInt, nullptr);
        ::close(gWakeWrite.exchange(-1));
        ::close(gWakeRead);
        ::close(gWatchWrite.exchange(-1));
        ::close(watchRead_);
        throw std::system_error(e, std::generic_category(), "sigaction");
    }
    notifier_ = std::make_unique<QSocketNotifier>(gWakeRead, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(gWakeRead, bytes, sizeof bytes) > 0) {
        }
        if (handled_) return;
        handled_ = true;
        interrupted_ = true;
        if (onInterrupt_) onInterrupt_();
    });
    watcher_ = std::thread([this, atOnce = std::move(atOnce), onSecond = std::move(onSecond)] {
        watch(atOnce, onSecond);
    });
}

// Until the pipe's write end closes: each byte tells of an interrupt, and
// the count says which.
void InterruptNotifier::watch(std::function<void()> atOnce, std::function<bool()> onSecond) {
    pollfd readable{watchRead_, POLLIN, 0};
    int seen = 0;
    for (;;) {
        if (::poll(&readable, 1, -1) < 0 && errno != EINTR) return;
        char bytes[16];
        const ssize_t count = ::read(watchRead_, bytes, sizeof bytes);
        if (count == 0) return;
        if (count < 0) continue;
        interrupted_ = true;
        const int interrupts = gInterrupts.load();
        if (seen < 1 && atOnce) atOnce();
        if (seen < 2 && interrupts >= 2 && onSecond && !onSecond()) endAsTheDefault(gLastSignal.load());
        seen = interrupts;
    }
}

InterruptNotifier::~InterruptNotifier() {
    notifier_.reset();
    gSecondTaken = false;
    ::sigaction(SIGINT, &gPreviousInt, nullptr);
    ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
    ::close(gWatchWrite.exchange(-1));
    watcher_.join();
    ::close(watchRead_);
    ::close(gWakeWrite.exchange(-1));
    ::close(gWakeRead);
    gWakeRead = -1;
}

int InterruptNotifier::fd() const { return gWakeRead; }

}  // namespace host
