#include "sql_interruption.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace sqlwait {
namespace {

// How long the calls asked to end get before they are forced: a cancel
// request takes a round trip to the server, and one that reaches it before
// the statement it should cancel is lost.
constexpr std::chrono::milliseconds kGraceBeforeForcing{250};

}  // namespace

Interruption& Interruption::instance() {
    // Never destroyed: handles that threads keep open are closed, and
    // unregistered, as late as the threads' own ends.
    static Interruption* const interruption = new Interruption;
    return *interruption;
}

Interruption::Interruption() : eventFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void Interruption::add(WaitTarget& target) {
    const std::lock_guard lock(mutex_);
    targets_.push_back(&target);
}

void Interruption::remove(WaitTarget& target) {
    const std::lock_guard lock(mutex_);
    std::erase(targets_, &target);
    changed_.notify_all();
}

bool Interruption::beginCall(WaitTarget& target) {
    const std::lock_guard lock(mutex_);
    if (set_.load()) return false;
    target.calling_ = true;
    return true;
}

void Interruption::endCall(WaitTarget& target) {
    const std::lock_guard lock(mutex_);
    target.calling_ = false;
    changed_.notify_all();
}

bool Interruption::waitUntil(Clock::time_point until) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, until, [this] { return set_.load(); });
}

void Interruption::interruptAll() {
    std::unique_lock lock(mutex_);
    if (!set_.exchange(true) && eventFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(eventFd_, &one, sizeof one);
    }
    changed_.notify_all();
    const auto calling = [this] {
        return std::any_of(targets_.begin(), targets_.end(), [](const WaitTarget* t) { return t->calling_; });
    };
    // No call can begin from here on, so every call still in progress is
    // one that began before the interruption.
    for (WaitTarget* target : targets_)
        if (target->calling_) target->askToEnd();
    if (!changed_.wait_for(lock, kGraceBeforeForcing, [&] { return !calling(); })) {
        for (WaitTarget* target : targets_)
            if (target->calling_) target->forceEnd();
    }
}

void Interruption::reset() {
    const std::lock_guard lock(mutex_);
    set_.store(false);
    if (eventFd_ >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(eventFd_, &count, sizeof count);
    }
}

}  // namespace sqlwait
