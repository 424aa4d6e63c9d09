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

// The self-pipe: the handler writes a byte, the waiter polls the read end.
// Only one watch exists at a time (the tool runs one command).
std::atomic<int> gWakeWrite{-1};
int gWakeRead = -1;
struct sigaction gPrevious {};

extern "C" void onInterrupt(int) {
    const int saved = errno;
    const char byte = 1;
    const int fd = gWakeWrite.load();
    if (fd >= 0) {
        // Cannot fail but for a full pipe, which already reports an interrupt.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

InterruptWatch::InterruptWatch() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    gWakeRead = fds[0];
    gWakeWrite.store(fds[1]);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // The first interrupt is ours; the handler then reverts to the default,
    // so a second one ends the program.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    if (::sigaction(SIGINT, &action, &gPrevious) != 0) {
        const int e = errno;
        ::close(gWakeWrite.exchange(-1));
        ::close(gWakeRead);
        throw std::system_error(e, std::generic_category(), "sigaction");
    }
}

InterruptWatch::~InterruptWatch() {
    ::sigaction(SIGINT, &gPrevious, nullptr);
    ::close(gWakeWrite.exchange(-1));
    ::close(gWakeRead);
    gWakeRead = -1;
}

bool InterruptWatch::wait(std::chrono::milliseconds slice) {
    pollfd fd{gWakeRead, POLLIN, 0};
    // Whether it timed out or a signal cut it short, the pipe tells.
    ::poll(&fd, 1, static_cast<int>(slice.count()));
    char bytes[16];
    bool interrupted = false;
    while (::read(gWakeRead, bytes, sizeof bytes) > 0) interrupted = true;
    return interrupted;
}

}  // namespace tavrix
