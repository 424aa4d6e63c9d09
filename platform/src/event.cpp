#include "platform/event.h"

#include <algorithm>

namespace platform {
namespace {
// One mutex for all events: waiting on several events at once then needs no
// lock ordering, and the few events of a process never contend noticeably.
std::mutex& hubMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

Event::Event(bool manualReset, bool initiallySet) : manualReset_(manualReset), signalled_(initiallySet) {}

Event::~Event() = default;

void Event::set() {
    std::lock_guard lock(hubMutex());
    signalled_ = true;
    for (auto* cv : waiters_) cv->notify_all();
}

void Event::reset() {
    std::lock_guard lock(hubMutex());
    signalled_ = false;
}

bool Event::isSet() const {
    std::lock_guard lock(hubMutex());
    return signalled_;
}

bool Event::takeLocked() {
    if (!signalled_) return false;
    if (!manualReset_) signalled_ = false;
    return true;
}

bool Event::wait(int timeoutMs) { return waitAny({this}, timeoutMs) == 0; }

int waitAny(const std::vector<Event*>& events, int timeoutMs) {
    // Nothing to wait for would otherwise wait for ever.
    if (events.empty() || std::find(events.begin(), events.end(), nullptr) != events.end()) return -1;
    std::unique_lock lock(hubMutex());
    auto firstSignalled = [&]() -> int {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i]->takeLocked()) return static_cast<int>(i);
        return -1;
    };
    int index = firstSignalled();
    if (index >= 0 || timeoutMs == 0) return index;

    std::condition_variable cv;
    for (auto* e : events) e->waiters_.push_back(&cv);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while ((index = firstSignalled()) < 0) {
        if (timeoutMs < 0) {
            cv.wait(lock);
        } else if (cv.wait_until(lock, deadline) == std::cv_status::timeout) {
            index = firstSignalled();
            break;
        }
    }
    for (auto* e : events) {
        auto& w = e->waiters_;
        w.erase(std::find(w.begin(), w.end(), &cv));
    }
    return index;
}

}  // namespace platform
