/*
 * Tests the basekit wait helpers, which keep dispatching Qt events while they block.
 * basekitProcessDelay waits a fixed time. basekitWaitForAnyOfMultipleObjects returns the index of
 * the first set handle, basekitWaitTimeout or basekitWaitFailed.
 */
#include "basekit/message_dispatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <thread>

#include "platform/event.h"

namespace {

TEST(MessageDispatch, ProcessDelayKeepsDispatchingWhileItWaits) {
    int fired = 0;
    QTimer::singleShot(10, [&] { ++fired; });
    QTimer::singleShot(20, [&] { ++fired; });
    QElapsedTimer clock;
    clock.start();
    basekitProcessDelay(80);
    // Allows a millisecond of rounding in the elapsed clock.
    EXPECT_GE(clock.elapsed(), 79);
    EXPECT_EQ(fired, 2);
}

// The handle is set by a message handler of this very thread: only a wait
// that dispatches can ever see it.
TEST(MessageDispatch, WaitAnySeesAHandleSetByAHandlerOfTheWaitingThread) {
    platform::Event first(false), second(false);
    platform::Event* handles[] = {&first, &second};
    QTimer::singleShot(20, [&] { second.set(); });
    // Index 1: the second handle, set by the timer that only the wait's own dispatching can run.
    EXPECT_EQ(basekitWaitForAnyOfMultipleObjects(2, handles, basekitInfinite), 1ul);
    EXPECT_FALSE(second.isSet()) << "an auto-reset handle is reset by being chosen";
}

TEST(MessageDispatch, WaitAnySeesAHandleSetByAnotherThread) {
    platform::Event event(true);
    platform::Event* handles[] = {&event};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        event.set();
    });
    // The finite limit makes a missed set fail the test instead of hanging it.
    EXPECT_EQ(basekitWaitForAnyOfMultipleObjects(1, handles, 5000), 0ul);
    setter.join();
    EXPECT_TRUE(event.isSet()) << "a manual-reset handle stays set";
}

TEST(MessageDispatch, WaitAnyEndsOnTimeOutAndRefusesBadHandles) {
    platform::Event event(false);
    platform::Event* handles[] = {&event};
    int dispatched = 0;
    QTimer::singleShot(5, [&] { ++dispatched; });
    EXPECT_EQ(basekitWaitForAnyOfMultipleObjects(1, handles, 40), basekitWaitTimeout);
    // The timer fired during the 40 ms wait, so a wait that ends in timeout still dispatches.
    EXPECT_EQ(dispatched, 1);
    EXPECT_EQ(basekitWaitForAnyOfMultipleObjects(1, handles, 0), basekitWaitTimeout);
    platform::Event* none[] = {nullptr};
    // A null handle or a count of zero fails at once even with an infinite limit, rather than
    // blocking.
    EXPECT_EQ(basekitWaitForAnyOfMultipleObjects(1, none, basekitInfinite), basekitWaitFailed);
    EXPECT_EQ(basekitWaitForAnyOfMultipleObjects(0, handles, basekitInfinite), basekitWaitFailed);
    event.set();
    EXPECT_EQ(basekitWaitForAnyOfMultipleObjects(1, handles, 0), 0ul) << "an already set handle needs no wait";
}

}  // namespace
