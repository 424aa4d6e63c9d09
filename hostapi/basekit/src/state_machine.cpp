#include "basekit/state_machine.h"

#include <algorithm>
#include <utility>

int EventHub::removeHandler(const Callback* handler, long event) {
    std::lock_guard lock(mutex_);
    const auto it = std::ranges::find_if(handlers_, [&](const Entry& e) { return e.handler == handler && e.event == event; });
    if (it == handlers_.end()) return 0;
    handlers_.erase(it);
    return 1;
}

int EventHub::addHandler(const Callback* handler, long event) {
    if (handler == nullptr) return 0;
    std::lock_guard lock(mutex_);
    if (std::ranges::any_of(handlers_, [&](const Entry& e) { return e.handler == handler && e.event == event; }))
        return 0;
    handlers_.push_back({handler, event});
    return 1;
}

int EventHub::raise(long, long, long event) {
    std::function<void(long)> observer;
    {
        std::lock_guard lock(mutex_);
        raised_.push_back(event);
        observer = observer_;
    }
    // Outside the lock: the observer may post to a thread that is itself
    // waiting to deliver.
    if (observer) observer(event);
    return 1;
}

void EventHub::setRaiseObserver(std::function<void(long)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

std::vector<long> EventHub::takeRaisedEvents() {
    std::lock_guard lock(mutex_);
    return std::exchange(raised_, {});
}

int EventHub::deliver(long event, long value) {
    // Held while the handlers run, so that removeHandler on another thread
    // waits for a running handler to end.
    std::lock_guard lock(mutex_);
    std::vector<const Callback*> targets;
    for (const Entry& e : handlers_)
        if (e.event == event) targets.push_back(e.handler);
    int called = 0;
    for (const Callback* handler : targets) {
        // A handler that ran before may have removed this one.
        const bool stillAdded = std::ranges::any_of(handlers_, [&](const Entry& e) { return e.handler == handler && e.event == event; });
        if (!stillAdded) continue;
        handler->execute(value);
        ++called;
    }
    return called;
}

int EventHub::handlerCount(long event) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::ranges::count(handlers_, event, &Entry::event));
}

void EventHub::reset() {
    std::lock_guard lock(mutex_);
    handlers_.clear();
    raised_.clear();
    observer_ = nullptr;
}

StateMachine* StateMachine::instance() {
    // Never destroyed: handlers may be removed while the process ends.
    static auto* machine = new StateMachine;
    return machine;
}
