#pragma once
// Turns an interrupt (SIGINT, Ctrl-C, SIGTERM and SIGHUP, the terminal or
// the remote session gone, alike) into something a thread can wait for:
// while an InterruptWatch exists, an interrupt no longer ends the program
// but is reported by the next wait. SIGPIPE is ignored meanwhile, and
// after a hang-up for good, so that a write to standard output or error
// after a hang-up fails with EPIPE (as it fails with EIO on a terminal that
// went away) instead of ending the program. The interrupt after the
// last one the watch takes ends the program as that signal's default does,
// so that a run that does not stop can still be ended. One watch serves the
// command-line tool and the test host; one exists at a time.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// Waits up to `slice`; true when an interrupt came. Each interrupt is
// reported by one wait: two that came together make the next two waits true.
using InterruptWait = std::function<bool(std::chrono::milliseconds slice)>;

class InterruptWatch {
public:
    // Installs the handler for the three signals; `taken` is how many interrupts
    // the waits report (1, or 2 for work whose first interrupt lets it
    // finish and whose second gives it up). Throws std::system_error if the
    // handler cannot be installed.
    explicit InterruptWatch(int taken = 1);
    // Puts the previous handlers back (SIGPIPE's only when no SIGHUP came).
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    bool wait(std::chrono::milliseconds slice);
    InterruptWait waiter() {
        return [this](std::chrono::milliseconds slice) { return wait(slice); };
    }
    // Waits with no bound for the next interrupt: true when one came, false
    // once release() was called (from any thread). For a thread of its own
    // that hands each interrupt on.
    bool waitForNext();
    void release();

    // Readable from the first interrupt on and for as long as the watch
    // exists, whatever the waits took: for a wait on other descriptors (a
    // question on the terminal) that an interrupt must end.
    int interruptedFd() const;
    bool interrupted() const;
    // The signal of the last interrupt (SIGINT, SIGTERM or SIGHUP); 0 before
    // the first.
    int lastSignal() const;

    // Ends the program as the last interrupt's signal would have by default
    // (for an interrupt that the program decides not to take after all).
    [[noreturn]] void endAsTheDefault();
};

// Reads one line from the terminal `fd` (without its line end) unless the
// watch's interruptedFd() becomes readable first: nothing then, and nothing
// at the end of the input. For a question that an interrupt must end.
std::optional<std::string> readLineUnlessInterrupted(int fd, const InterruptWatch& watch);

}  // namespace platform
