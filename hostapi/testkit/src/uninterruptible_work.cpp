/*
 * While an UninterruptibleWork object lives, its describe and abandon callbacks sit in one
 * process-wide slot, so the host can ask for an account of the work or abandon it. Construction
 * and destruction each notify a change observer, and tellChanged lets the work report progress in
 * between. There is a single slot, so constructing a second object overwrites the callbacks, and
 * destroying either one empties the slot.
 */
#include "testkit/uninterruptible_work.h"

#include <mutex>

namespace testkit {
namespace {

struct Running {
    UninterruptibleWork::Describe describe;
    UninterruptibleWork::Abandon abandon;
};

// Held across the host's calls, so that the work cannot end during one.
std::mutex runningMutex;
std::optional<Running> running;  // guarded by runningMutex

std::mutex observerMutex;
std::function<void()> changeObserver;  // guarded by observerMutex

// The observer runs with observerMutex held, so it must not call setChangeObserver. Constructor
// and destructor call this after releasing runningMutex, so the observer may call describeRunning.
void tellObserver() {
    std::lock_guard lock(observerMutex);
    if (changeObserver) changeObserver();
}

}  // namespace

UninterruptibleWork::UninterruptibleWork(Describe describe, Abandon abandon) {
    {
        std::lock_guard lock(runningMutex);
        running = Running{std::move(describe), std::move(abandon)};
    }
    tellObserver();
}

UninterruptibleWork::~UninterruptibleWork() {
    {
        std::lock_guard lock(runningMutex);
        running.reset();
    }
    tellObserver();
}

void UninterruptibleWork::tellChanged() { tellObserver(); }

void UninterruptibleWork::setChangeObserver(std::function<void()> observer) {
    std::lock_guard lock(observerMutex);
    changeObserver = std::move(observer);
}

std::optional<UninterruptibleWork::Account> UninterruptibleWork::describeRunning() {
    std::lock_guard lock(runningMutex);
    if (!running) return std::nullopt;
    // describe runs under runningMutex, so the destructor waits until it returns. The callback
    // must not construct or destroy an UninterruptibleWork on this thread, which would lock
    // runningMutex again.
    return running->describe();
}

bool UninterruptibleWork::abandonRunning() {
    std::lock_guard lock(runningMutex);
    if (!running) return false;
    // The slot stays filled after abandon; only the work's destructor empties it.
    running->abandon();
    return true;
}

}  // namespace testkit
