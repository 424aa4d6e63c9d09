// The state machine's event hub between a segment and the host's thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "basekit/state_machine.h"

namespace {

// Records every call of its handler with the calling thread.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<long> values;
    std::vector<std::thread::id> threads;

    // Appends under the mutex and notifies changed, so a waiter can see each call as it happens.
    void handle(long value) {
        std::lock_guard lock(mutex);
        values.push_back(value);
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
    }
    // Returns a copy, so the caller reads it without holding the lock.
    std::vector<long> seen() {
        std::lock_guard lock(mutex);
        return values;
    }
};

// The hub belongs to a process-wide state machine, so it is reset before and after each test to
// keep handlers and raised events from leaking between tests.
class EventHubTest : public ::testing::Test {
protected:
    void SetUp() override { hub->reset(); }
    void TearDown() override { hub->reset(); }
    EventHub* hub = StateMachine::instance()->getEventHub();
};

// Mirrors deliverStatusWindowEvents: the segment raises kEventSegmentBegins, a host thread takes
// the raised events and delivers kEventStatusWindowReady. The segment's handler must then run
// once, on the host thread, with the delivered value.
TEST_F(EventHubTest, TheHostDeliversTheAnswerToARaiseOnItsOwnThread) {
    Recorder recorder;
    const Callback handler(&recorder, &Recorder::handle, 10);

    // The host: told of each raise, it answers on its own thread.
    std::mutex hostMutex;
    std::condition_variable hostWake;
    bool raised = false;
    // The observer only sets a flag; taking the events and delivering happen on the host thread.
    hub->setRaiseObserver([&](long) {
        std::lock_guard lock(hostMutex);
        raised = true;
        hostWake.notify_all();
    });
    constexpr long kWindow = 0x5150;
    std::vector<long> eventsTheHostSaw;
    std::thread host([&] {
        std::unique_lock lock(hostMutex);
        // The predicate covers both a spurious wake and a raise that happens before the wait
        // starts.
        hostWake.wait(lock, [&] { return raised; });
        lock.unlock();
        eventsTheHostSaw = hub->takeRaisedEvents();
        for (long event : eventsTheHostSaw)
            if (event == kEventSegmentBegins) hub->deliver(kEventStatusWindowReady, kWindow);
    });
    // The id is read before join, because a joined thread no longer has one.
    const std::thread::id hostThread = host.get_id();

    // The segment: adds its handler, then raises.
    EXPECT_EQ(hub->addHandler(&handler, kEventStatusWindowReady), 1);
    EXPECT_EQ(hub->raise(0, 0, kEventSegmentBegins), 1);
    host.join();

    EXPECT_EQ(eventsTheHostSaw, std::vector<long>{kEventSegmentBegins});
    EXPECT_EQ(recorder.seen(), std::vector<long>{kWindow});
    ASSERT_EQ(recorder.threads.size(), 1u);
    EXPECT_EQ(recorder.threads[0], hostThread);
    // takeRaisedEvents drains the list, so a second take finds nothing.
    EXPECT_TRUE(hub->takeRaisedEvents().empty());
}

// Adding the same handler twice for one event returns 0. Removing works once and returns 0 the
// second time. A delivery reaches only the handlers still registered for that event.
TEST_F(EventHubTest, ARemovedHandlerIsNotCalled) {
    Recorder removed, kept, otherEvent;
    const Callback removedHandler(&removed, &Recorder::handle);
    const Callback keptHandler(&kept, &Recorder::handle);
    const Callback otherHandler(&otherEvent, &Recorder::handle);
    hub->addHandler(&removedHandler, kEventStatusWindowReady);
    hub->addHandler(&keptHandler, kEventStatusWindowReady);
    hub->addHandler(&otherHandler, kEventSegmentBegins);
    EXPECT_EQ(hub->addHandler(&keptHandler, kEventStatusWindowReady), 0);  // once only

    EXPECT_EQ(hub->removeHandler(&removedHandler, kEventStatusWindowReady), 1);
    EXPECT_EQ(hub->removeHandler(&removedHandler, kEventStatusWindowReady), 0);
    // Only keptHandler gets 7; the handler registered for kEventSegmentBegins gets nothing.
    EXPECT_EQ(hub->deliver(kEventStatusWindowReady, 7), 1);

    EXPECT_TRUE(removed.seen().empty());
    EXPECT_EQ(kept.seen(), std::vector<long>{7});
    EXPECT_TRUE(otherEvent.seen().empty());
}

// A delivery must honour removals made by earlier handlers in the same delivery: remover removes
// secondHandler before its turn, so it is not called and one handler remains.
TEST_F(EventHubTest, AHandlerRemovedByAnEarlierOneInTheSameDeliveryIsNotCalled) {
    Recorder second;
    const Callback secondHandler(&second, &Recorder::handle);
    const Callback remover([&](long) { hub->removeHandler(&secondHandler, kEventStatusWindowReady); });
    hub->addHandler(&remover, kEventStatusWindowReady);
    hub->addHandler(&secondHandler, kEventStatusWindowReady);

    EXPECT_EQ(hub->deliver(kEventStatusWindowReady, 1), 1);
    EXPECT_TRUE(second.seen().empty());
    EXPECT_EQ(hub->handlerCount(kEventStatusWindowReady), 1);
}

}  // namespace
