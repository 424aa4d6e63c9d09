#pragma once
// Hands a long transfer's notifications from the thread that does the work
// (the backup engine's, the device's worker) to the tool's thread, which
// draws the progress and watches for interrupts: the tool's thread blocks
// until something was told or the end came, at most a bound (after which it
// looks for an interrupt). Only the latest notification is kept: the bar
// shows where the transfer is, not where it was.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace tavrix {

template <class Progress>
class ProgressMailbox {
public:
    struct Taken {
        std::optional<Progress> latest;  // the last notification told, if any
        bool ended = false;              // no notification follows
    };

    // Any thread.
    void tell(const Progress& progress) {
        std::lock_guard lock(mutex_);
        latest_ = progress;
        fresh_ = true;
        changed_.notify_all();
    }
    void end() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    // Waits up to `bound` for a notification not taken yet or for the end.
    Taken take(std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, bound, [this] { return fresh_ || ended_; });
        fresh_ = false;
        return {latest_, ended_};
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Progress> latest_;
    bool fresh_ = false;
    bool ended_ = false;
};

}  // namespace tavrix
