#pragma once
// Events with manual or automatic reset, and waiting on one or several.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace platform {

class Event {
public:
    explicit Event(bool manualReset, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event();

    void set();
    void reset();
    bool isSet() const;
    // Waits until set; an auto-reset event is reset by the wait that sees it.
    // timeoutMs < 0 waits without limit. Returns false on timeout.
    bool wait(int timeoutMs = -1);

private:
    friend int waitAny(const std::vector<Event*>& events, int timeoutMs);
    bool takeLocked();  // caller holds the hub mutex
    const bool manualReset_;
    bool signalled_;
    std::vector<std::condition_variable*> waiters_;
};

// Waits until one of the events is set and returns its index, the lowest
// signalled index when several are. An auto-reset event is reset by being
// chosen. timeoutMs < 0 waits without limit; returns -1 on timeout, and at
// once for an empty list or one holding a null event.
int waitAny(const std::vector<Event*>& events, int timeoutMs = -1);

}  // namespace platform
