/*
 * Checks the Event primitive and waitAny. An event built with true as its first argument stays set
 * until reset. One built with false is cleared by the wait that takes it, and a true second
 * argument starts it set. waitAny returns the lowest signalled index, or -1. Timings use a steady
 * clock with wide upper bounds, and the threaded tests check that a set from another thread wakes
 * a waiter and that one set of an auto-reset event frees exactly one of two waiters.
 */
#include "platform/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Whole milliseconds since start on the monotonic clock, truncated by duration_cast, so a 100 ms
// wait can never read as more than it was.
long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

TEST(Event, AutoResetIsTakenByOneWaitManualResetStaysSet) {
    // First argument false makes it auto-reset and second argument true starts it set, so the
    // first zero-timeout wait takes it and leaves it clear.
    Event automatic(false, true);
    EXPECT_TRUE(automatic.isSet());
    EXPECT_TRUE(automatic.wait(0));
    EXPECT_FALSE(automatic.isSet());
    EXPECT_FALSE(automatic.wait(0));

    Event manual(true);
    EXPECT_FALSE(manual.wait(0));
    manual.set();
    EXPECT_TRUE(manual.wait(0));
    EXPECT_TRUE(manual.wait(0));
    manual.reset();
    EXPECT_FALSE(manual.wait(0));
}

TEST(Event, WaitAnyChoosesTheLowestSignalledIndex) {
    Event first(true), second(false), third(true);
    const std::vector<Event*> events{&first, &second, &third};
    // Setting third before second shows the result follows index, not the order of the sets:
    // second at index 1 is chosen over third at index 2.
    third.set();
    second.set();
    EXPECT_EQ(waitAny(events, 0), 1);  // the auto-reset event is taken ...
    EXPECT_FALSE(second.isSet());
    EXPECT_EQ(waitAny(events, 0), 2);  // ... the manual one stays set
    EXPECT_EQ(waitAny(events, 0), 2);
    first.set();
    EXPECT_EQ(waitAny(events, 0), 0);
}

TEST(Event, WaitAnyReturnsMinusOneAfterTheTimeout) {
    Event a(true), b(false);
    const auto start = Clock::now();
    // Neither event is set, so waitAny must run out the whole 100 ms; the 2000 ms bound only
    // catches a hang.
    EXPECT_EQ(waitAny({&a, &b}, 100), -1);
    const auto elapsed = msSince(start);
    EXPECT_GE(elapsed, 100);
    EXPECT_LT(elapsed, 2000);
    EXPECT_FALSE(a.wait(50));
}

TEST(Event, WaitAnyOnNothingReturnsAtOnce) {
    Event a(true, true);
    // The set event at index 0 is not reported, even with the infinite timeout -1, so a null entry
    // makes the whole call return -1 instead of being skipped.
    EXPECT_EQ(waitAny({}, -1), -1);
    EXPECT_EQ(waitAny({&a, nullptr}, -1), -1);
}

TEST(Event, SetFromAnotherThreadWakesTheWaiter) {
    Event idle(true), wanted(false);
    std::thread setter([&] {
        std::this_thread::sleep_for(milliseconds(100));
        wanted.set();
    });
    const auto start = Clock::now();
    // The 10 s timeout is far above the setter's 100 ms delay, so index 1 within 5000 ms shows the
    // set ended the wait, not the timeout.
    EXPECT_EQ(waitAny({&idle, &wanted}, 10000), 1);
    EXPECT_LT(msSince(start), 5000);
    setter.join();
    // wanted is auto-reset, so the waitAny that reported it also cleared it.
    EXPECT_FALSE(wanted.isSet());
}

TEST(Event, OneSetOfAnAutoResetEventReleasesOneWaiter) {
    Event automatic(false);
    std::atomic<int> released{0};
    std::atomic<int> timedOut{0};
    // Each waiter adds to one of the two counters according to whether its 1000 ms wait succeeded.
    auto waiter = [&] { (automatic.wait(1000) ? released : timedOut)++; };
    std::thread a(waiter), b(waiter);
    // The 100 ms sleep lets both threads reach their wait before the single set.
    std::this_thread::sleep_for(milliseconds(100));
    automatic.set();
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 1);
    EXPECT_EQ(timedOut.load(), 1);
}

}  // namespace
}  // namespace platform
