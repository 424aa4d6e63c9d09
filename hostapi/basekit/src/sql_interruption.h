#pragma once
// The interruption of database waits, process-wide: once set, every call in
// progress on any open database handle is asked to end, and every later call
// is refused at once, until the interruption is reset.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace sqlwait {

using Clock = std::chrono::steady_clock;

// An open database handle whose calls the interruption can end; registered
// from its open to its close.
class WaitTarget {
public:
    virtual ~WaitTarget() = default;

    // Asks the call in progress to end soon. Called from the interrupting
    // thread with the registry locked: it must not block.
    virtual void askToEnd() = 0;
    // Ends a call that went on although asked: the handle may be unusable
    // afterwards. Same thread and lock as askToEnd().
    virtual void forceEnd() = 0;

private:
    friend class Interruption;
    bool calling_ = false;  // guarded by the registry's mutex
};

class Interruption {
public:
    static Interruption& instance();

    void add(WaitTarget& target);
    // After remove() returns, the interrupting thread no longer touches the target.
    void remove(WaitTarget& target);

    // Brackets one driver call on the target. beginCall is false, and the
    // call must not be made, once the interruption is set.
    bool beginCall(WaitTarget& target);
    void endCall(WaitTarget& target);

    bool isSet() const { return set_.load(); }
    // Readable (poll) while the interruption is set; -1 when the system
    // gave no descriptor, in which case only the calls are interrupted.
    int fd() const { return eventFd_; }
    // Waits until `until` or the interruption, whichever comes first;
    // true when interrupted.
    bool waitUntil(Clock::time_point until);

    // Sets the interruption and ends the calls in progress: asks each, gives
    // them a short grace to end as asked, then forces those that did not.
    void interruptAll();
    void reset();

private:
    Interruption();

    std::mutex mutex_;
    std::condition_variable changed_;  // the interruption was set, or a call ended
    std::atomic<bool> set_{false};
    int eventFd_ = -1;
    std::vector<WaitTarget*> targets_;
};

// One driver call, bracketed for the interruption.
class Call {
public:
    explicit Call(WaitTarget& target) : target_(target), started_(Interruption::instance().beginCall(target)) {}
    ~Call() {
        if (started_) Interruption::instance().endCall(target_);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // False when the interruption came first: the call must not be made.
    bool started() const { return started_; }

private:
    WaitTarget& target_;
    const bool started_;
};

}  // namespace sqlwait
