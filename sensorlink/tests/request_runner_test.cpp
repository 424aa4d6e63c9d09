// The request runner: each result reaches the owner that asked and no other,
// abandoned requests never show up later, and no wait outlives its bound.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "device_fixture.h"
#include "sensorlink/request_runner.h"

using sensorlink::BlockingRequester;
using sensorlink::DeviceRequest;
using sensorlink::RequestOutcome;
using sensorlink::RequestOwner;
using sensorlink::RequestResult;

namespace {

// An owner's thread as a test sees it: deliveries wait in a queue until the
// test runs them, as a window's posted events wait for its event loop.
class OwnerThread {
public:
    RequestOwner::Poster poster() {
        return [this](std::function<void()> f) {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(f));
            cv_.notify_all();
        };
    }
    // Runs the deliveries that arrive within `timeout`, until `count` have run.
    bool runDeliveries(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        for (std::size_t done = 0; done < count; ++done) {
            std::function<void()> f;
            {
                std::unique_lock lock(mutex_);
                if (!cv_.wait_for(lock, timeout, [this] { return !queue_.empty(); })) return false;
                f = std::move(queue_.front());
                queue_.pop_front();
            }
            f();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
};

struct Recorded {
    std::vector<std::pair<std::string, RequestResult>> results;
    RequestOwner::Handler as(std::string name) {
        return [this, name](const RequestResult& r) { results.emplace_back(name, r); };
    }
};

}  // namespace

class RequestRunnerTest : public DeviceFixture {
protected:
    sensorlink::RequestRunner& runner() { return device.requestRunner(); }
};

TEST_F(RequestRunnerTest, EachOwnerGetsItsOwnResultAndEveryRequestIsSentOnce) {
    open();
    bringOnlineAndRelease();
    model->setField(0x10, 111);
    model->setField(0x11, 222);
    OwnerThread thread;
    Recorded seen;
    RequestOwner view(runner(), thread.poster());
    RequestOwner dialog(runner(), thread.poster());
    view.submit(DeviceRequest::read(0x10), seen.as("view"));
    dialog.submit(DeviceRequest::read(0x11), seen.as("dialog"));
    ASSERT_TRUE(thread.runDeliveries(2));
    ASSERT_EQ(seen.results.size(), 2u);
    EXPECT_EQ(seen.results[0].first, "view");
    EXPECT_EQ(seen.results[0].second.value, 111);
    EXPECT_EQ(seen.results[1].first, "dialog");
    EXPECT_EQ(seen.results[1].second.value, 222);
    EXPECT_TRUE(seen.results[0].second.ok() && seen.results[1].second.ok());
    EXPECT_LT(seen.results[0].second.number, seen.results[1].second.number);
    EXPECT_EQ(wire.writes().size(), 2u) << "a queued request is posted once, when the device is free";
    EXPECT_FALSE(view.isWaiting());
}

TEST_F(RequestRunnerTest, AResultTheOwnerGaveUpIsDroppedAndNeverTakenForALaterOne) {
    open();
    bringOnlineAndRelease();
    model->setField(0x10, 111);
    model->setField(0x11, 222);
    model->setField(0x12, 333);
    OwnerThread thread;
    Recorded seen;
    RequestOwner view(runner(), thread.poster());
    // The first is in flight at once; the second waits in the queue and is
    // replaced by the third before it is ever sent.
    view.submit(DeviceRequest::read(0x10), seen.as("first"));
    view.submit(DeviceRequest::read(0x11), seen.as("second"));
    view.submit(DeviceRequest::read(0x12), seen.as("third"));
    // The first's result, dropped on delivery, may come before the third's:
    // deliveries run until the third's has come, however slow the machine.
    for (int delivery = 0; delivery < 2 && seen.results.empty(); ++delivery) ASSERT_TRUE(thread.runDeliveries(1));
    // The first result may still be on its way to the owner's thread.
    thread.runDeliveries(1, std::chrono::milliseconds(300));
    ASSERT_EQ(seen.results.size(), 1u);
    EXPECT_EQ(seen.results[0].first, "third");
    EXPECT_EQ(seen.results[0].second.value, 333);
    for (const auto& frame : wire.writes()) EXPECT_NE(frame[1], 0x11) << "the replaced request was sent";
}

TEST_F(RequestRunnerTest, AnOwnerGoneOrAbandonedGetsNothingAndOthersGoOn) {
    open();
    bringOnlineAndRelease();
    model->setFaults([] {
        simulator::FaultSettings f;
        f.replyDelayMs = 150;
        return f;
    }());
    OwnerThread thread;
    Recorded seen;
    {
        RequestOwner leaving(runner(), thread.poster());
        leaving.submit(DeviceRequest::read(0x10), seen.as("gone"));
    }
    RequestOwner abandoning(runner(), thread.poster());
    abandoning.submit(DeviceRequest::read(0x11), seen.as("abandoned"));
    abandoning.abandon();
    RequestOwner staying(runner(), thread.poster());
    model->setField(0x12, 7);
    staying.submit(DeviceRequest::read(0x12), seen.as("staying"));
    ASSERT_TRUE(thread.runDeliveries(1));
    thread.runDeliveries(2, std::chrono::milliseconds(300));
    ASSERT_EQ(seen.results.size(), 1u);
    EXPECT_EQ(seen.results[0].first, "staying");
    EXPECT_EQ(seen.results[0].second.value, 7);
}

TEST_F(RequestRunnerTest, AClosedPortEndsQueuedRequestsInsteadOfLeavingThemWaiting) {
    OwnerThread thread;
    Recorded seen;
    RequestOwner owner(runner(), thread.poster());
    owner.submit(DeviceRequest::read(0x10), seen.as("closed"));
    ASSERT_TRUE(thread.runDeliveries(1));
    EXPECT_EQ(seen.results.at(0).second.outcome, RequestOutcome::PortClosed);

    open();
    bringOnlineAndRelease();
    model->setFaults(silentSensor());
    BlockingRequester blocking(runner());
    std::thread first([&] { blocking.run(DeviceRequest::read(0x10)); });
    ASSERT_TRUE(wire.waitForBlockedRead(5000));
    owner.submit(DeviceRequest::read(0x11), seen.as("queued"));
    device.closePort();
    first.join();
    ASSERT_TRUE(thread.runDeliveries(1));
    EXPECT_EQ(seen.results.at(1).second.outcome, RequestOutcome::PortClosed);
}

TEST_F(RequestRunnerTest, ABlockingRunEndsOnCancelOrItsBoundAndALateReplyNeverAnswersTheNextRun) {
    open();
    bringOnlineAndRelease();
    BlockingRequester requester(runner());
    model->setFaults(silentSensor());
    std::thread canceller([&] {
        ASSERT_TRUE(wire.waitForBlockedRead(5000));
        requester.cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    const RequestResult cancelled = requester.run(DeviceRequest::read(0x10));
    canceller.join();
    EXPECT_EQ(cancelled.outcome, RequestOutcome::Abandoned);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "cancel must end the wait at once";
    EXPECT_EQ(requester.run(DeviceRequest::read(0x10)).outcome, RequestOutcome::Abandoned)
        << "a cancelled requester stays cancelled until resumed";

    requester.resume();
    ASSERT_TRUE(device.waitUntilFree(10000));
    const RequestResult timedOut = requester.run(DeviceRequest::read(0x10), std::chrono::milliseconds(50));
    EXPECT_EQ(timedOut.outcome, RequestOutcome::TimedOut);
    // The timed-out read is still on the line; the next run must get its own.
    model->setFaults({});
    model->setField(0x11, 4242);
    const RequestResult next = requester.run(DeviceRequest::read(0x11));
    EXPECT_TRUE(next.ok());
    EXPECT_EQ(next.value, 4242);
}

TEST_F(RequestRunnerTest, ARequestWaitsForOnePostedPastTheRunnerAndAWriteCarriesItsValue) {
    open();
    bringOnlineAndRelease();
    model->setFaults([] {
        simulator::FaultSettings f;
        f.replyDelayMs = 100;
        return f;
    }());
    ASSERT_TRUE(device.waitUntilFree(5000));
    ASSERT_EQ(device.postRead(0x10), 1);
    BlockingRequester requester(runner());
    const RequestResult written = requester.run(DeviceRequest::write(0x1C, 9));
    EXPECT_TRUE(written.ok());
    EXPECT_EQ(model->field(0x1C), 9);
    EXPECT_EQ(written.value, 9);
    EXPECT_EQ(runner().acceptedCount(), 1u) << "the outside request is not counted as the runner's";
}

// The rest an owner's policy gives the sensor is the line's: the next
// request, whoever asks it, goes out no sooner; a close cuts it short.
TEST_F(RequestRunnerTest, TheSensorGetsItsRestBeforeTheNextRequestWhoeverAsks) {
    open();
    bringOnlineAndRelease();
    using std::chrono::milliseconds;
    BlockingRequester resting(runner(), sensorlink::RequestPolicy::run(1));
    BlockingRequester other(runner());
    ASSERT_TRUE(resting.run(DeviceRequest::read(0x10)).ok());
    const auto rested = std::chrono::steady_clock::now();
    const int before = model->requestsReceived();
    ASSERT_TRUE(other.run(DeviceRequest::read(0x11)).ok());
    EXPECT_GE(std::chrono::steady_clock::now() - rested, sensorlink::kSensorRest);
    EXPECT_EQ(model->requestsReceived(), before + 1);

    sensorlink::RequestPolicy longRest;
    longRest.rest = std::chrono::seconds(60);
    BlockingRequester sleeper(runner(), longRest);
    ASSERT_TRUE(sleeper.run(DeviceRequest::read(0x10)).ok());
    std::thread closer([&] {
        // The next request is waiting out the rest on the worker: the device is busy.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (device.waitUntilFree(0) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(milliseconds(5));
        device.closePort();
    });
    const RequestResult cut = other.run(DeviceRequest::read(0x11), milliseconds(30000));
    closer.join();
    // Within the 30 s bound, half the rest: the close ended the rest (the
    // request in flight at a close is served, or fails with the line).
    EXPECT_NE(cut.outcome, RequestOutcome::TimedOut) << "the close must end the rest";
}

// A read or write that fails goes out again as often as its owner's policy
// says, a request that names its tries as often as it says, and other kinds
// once; keepTrying ends the tries, and a request that succeeds is sent once.
TEST_F(RequestRunnerTest, AFailingRequestGoesOutAsOftenAsThePolicySaysAndNoMore) {
    open();
    bringOnlineAndRelease();
    simulator::FaultSettings refusing;
    refusing.refusedFields = {0x10};
    model->setFaults(refusing);
    struct Case {
        const char* name;
        int policyTries;
        DeviceRequest request;
        bool keepTrying;
        int sent;
    };
    const Case cases[] = {
        {"refused read, three tries", 3, DeviceRequest::read(0x10), true, 3},
        {"refused write, two tries", 2, DeviceRequest::write(0x10, 5), true, 2},
        {"the request names its tries", 3, DeviceRequest::read(0x10).withTries(1), true, 1},
        {"keepTrying says no", 3, DeviceRequest::read(0x10), false, 1},
        {"a read that succeeds", 3, DeviceRequest::read(0x11), true, 1},
        {"the in-step check goes out once", 3, DeviceRequest::confirmInStep(), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sensorlink::RequestPolicy policy;
        policy.tries = c.policyTries;
        if (!c.keepTrying) policy.keepTrying = [](const DeviceRequest&) { return false; };
        BlockingRequester requester(runner(), policy);
        const int before = model->requestsReceived();
        const uint64_t accepted = runner().acceptedCount();
        const RequestResult result = requester.run(c.request);
        EXPECT_EQ(model->requestsReceived() - before, c.sent) << "frames the sensor received";
        EXPECT_EQ(result.ok(), c.request.field == 0x11 || c.request.kind == DeviceRequest::Kind::ConfirmInStep);
        EXPECT_EQ(result.number, accepted + 1) << "tries are one request to its owner";
    }
}
