#include "interrupt_notifier.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <system_error>

namespace host {
namespace {

// The self-pipe: the handler writes a byte, the event loop reads it.
std::atomic<int> gWakeWrite{-1};
int gWakeRead = -1;
struct sigaction gPreviousInt {};
struct sigaction gPreviousTerm {};

extern "C" void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (const int fd = gWakeWrite.load(); fd >= 0) {
        // Fails only on a full pipe, which already tells of an interrupt.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

InterruptNotifier::InterruptNotifier(std::function<void()> onInterrupt) : onInterrupt_(std::move(onInterrupt)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    gWakeRead = fds[0];
    gWakeWrite.store(fds[1]);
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
        throw std::system_error(e, std::generic_category(), "sigaction");
    }
    notifier_ = std::make_unique<QSocketNotifier>(gWakeRead, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(gWakeRead, bytes, sizeof bytes) > 0) {
        }
        if (interrupted_) return;
        interrupted_ = true;
        if (onInterrupt_) onInterrupt_();
    });
}

InterruptNotifier::~InterruptNotifier() {
    notifier_.reset();
    ::sigaction(SIGINT, &gPreviousInt, nullptr);
    ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
    ::close(gWakeWrite.exchange(-1));
    ::close(gWakeRead);
    gWakeRead = -1;
}

int InterruptNotifier::fd() const { return gWakeRead; }

}  // namespace host
