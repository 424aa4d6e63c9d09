/*
 * Keeps each view's run of failed refreshes in a map keyed by the view's address.
 */
#include "reattempt_counter.h"

namespace fieldsetup {

ReattemptCounter::Decision ReattemptCounter::refreshFailed(const void* view) {
    // With kMaxFailedRefreshes at 3, the first two failures give Reattempt and the third gives
    // Stopped.
    return ++failures_[view] >= kMaxFailedRefreshes ? Decision::Stopped : Decision::Reattempt;
}

void ReattemptCounter::succeeded(const void* view) { failures_.erase(view); }

void ReattemptCounter::reset() { failures_.clear(); }

int ReattemptCounter::failures(const void* view) const {
    const auto found = failures_.find(view);
    return found == failures_.end() ? 0 : found->second;
}

}  // namespace fieldsetup
