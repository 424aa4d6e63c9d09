#pragma once
// Turns SIGINT into something a loop can wait for: while an InterruptWatch
// exists, an interrupt no longer ends the program but is reported by the
// next wait. A second interrupt ends the program as usual, so that a run
// that does not stop can still be ended.
#include <chrono>
#include <functional>

namespace tavrix {

// Waits up to `slice`; true when an interrupt came (each one is reported once).
using InterruptWait = std::function<bool(std::chrono::milliseconds slice)>;

class InterruptWatch {
public:
    // Installs the handler; throws std::system_error if it cannot.
    InterruptWatch();
    // Puts the previous handler back.
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    bool wait(std::chrono::milliseconds slice);
    InterruptWait waiter() {
        return [this](std::chrono::milliseconds slice) { return wait(slice); };
    }
};

}  // namespace tavrix
