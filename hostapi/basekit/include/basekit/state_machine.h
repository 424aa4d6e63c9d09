#pragma once
// The host's state machine and its event hub. Code that runs inside a test
// (a segment) adds a handler for the event it awaits and raises another; the
// host is told of every raise and later delivers its answer, on its own
// thread, to the handlers added for it.
//
// The events the test segments use: a segment raises kEventSegmentBegins and
// awaits kEventStatusWindowReady, whose value is a window that can parent a
// dialog (windowFromEventValue).
//
// Thread-safe. A handler runs on the thread that calls deliver(); once
// removeHandler returns, the handler it removed is not running and never runs
// again, so its target may be destroyed. A handler may itself add or remove
// handlers.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "basekit/callback.h"

class QWidget;  // only passed through as an event value

constexpr long kEventSegmentBegins = 101;
constexpr long kEventStatusWindowReady = 102;

// A window carried as an event value, and back.
inline long eventValueFromWindow(QWidget* window) { return static_cast<long>(reinterpret_cast<intptr_t>(window)); }
inline QWidget* windowFromEventValue(long value) { return reinterpret_cast<QWidget*>(static_cast<intptr_t>(value)); }

class EventHub {
public:
    // The first three virtual operations, in the host's slot order. Handlers
    // are known by the address of their Callback, which must stay valid
    // until removed. Each returns 1 when it did something, else 0 (removing
    // a handler that was not added; adding one twice; a null callback).
    virtual int removeHandler(const Callback* handler, long event);
    virtual int addHandler(const Callback* handler, long event);
    // Queues `event` for the host and tells the raise observer (on the
    // raising thread). The first two arguments are kept for the host's
    // signature; callers pass 0.
    virtual int raise(long, long, long event);
    virtual ~EventHub() = default;

    // --- The host's side ---
    // Called on the raising thread after each raise, with the event; the
    // host typically posts to its own thread here. Empty to remove.
    void setRaiseObserver(std::function<void(long event)> observer);
    // The events raised since the last call, oldest first; empties the queue.
    std::vector<long> takeRaisedEvents();
    // Calls, on this thread, every handler added for `event` with `value`,
    // in the order they were added; returns how many were called.
    int deliver(long event, long value);
    // How many handlers are added for `event`.
    int handlerCount(long event) const;
    // Forgets every handler, queued event and the observer (between runs).
    void reset();

private:
    struct Entry {
        const Callback* handler;
        long event;
    };
    // Recursive: a handler that deliver() runs may add or remove handlers.
    mutable std::recursive_mutex mutex_;
    std::vector<Entry> handlers_;
    std::vector<long> raised_;
    std::function<void(long)> observer_;
};

class StateMachine {
public:
    static StateMachine* instance();
    EventHub* getEventHub() { return &hub_; }

private:
    StateMachine() = default;
    EventHub hub_;
};
