// The request router on its own, over the in-process simulated sensor: each
// result reaches the channel that asked and no other; what comes during a
// hold waits for its end; a channel that gives up (or goes) never sees its
// result.
#include "request_router.h"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

#include "field_setup_fixture.h"

namespace fieldsetup::testing {
namespace {

using sensorlink::DeviceRequest;
using sensorlink::RequestOutcome;
using sensorlink::RequestResult;

class RequestRouterTest : public FieldSetupTest {
protected:
    void SetUp() override {
        FieldSetupTest::SetUp();
        openDevice();
        // A sensor answers Gets once it is in programming mode.
        ASSERT_TRUE(sensorlink::BlockingRequester(device->requestRunner()).run(DeviceRequest::bringOnline(-1)).ok());
        model->setField(0x10, 111);
        model->setField(0x11, 222);
    }

    // A handler that records what reached `name`.
    RequestChannel::Handler recordAs(std::string name) {
        return [this, name](const RequestResult& r) { seen.emplace_back(name, r); };
    }
    bool seenCount(std::size_t n) { return waitFor([&] { return seen.size() >= n; }); }
    // The device has taken `n` requests of the runner and served them all.
    bool waitForServed(uint64_t n) {
        return waitFor([&] { return device->requestRunner().acceptedCount() >= n && device->waitUntilFree(0); });
    }

    QObject context;
    RequestRouter router;
    std::vector<std::pair<std::string, RequestResult>> seen;
};

TEST_F(RequestRouterTest, EachResultReachesTheChannelThatAskedAndOnlyIt) {
    RequestChannel view(router, device->requestRunner(), &context);
    RequestChannel dialog(router, device->requestRunner(), &context);
    view.submit(DeviceRequest::read(0x10), recordAs("view"));
    dialog.submit(DeviceRequest::read(0x11), recordAs("dialog"));
    EXPECT_TRUE(router.isAwaitingResult());
    ASSERT_TRUE(seenCount(2));
    EXPECT_EQ(seen[0].first, "view");
    EXPECT_EQ(seen[0].second.value, 111);
    EXPECT_EQ(seen[1].first, "dialog");
    EXPECT_EQ(seen[1].second.value, 222);
    EXPECT_TRUE(seen[0].second.ok() && seen[1].second.ok());
    EXPECT_FALSE(router.isAwaitingResult());
}

// Results and messages that arrive while a hold is in force are handled once
// the holder's work has returned, in the order they came; without a hold at
// once.
TEST_F(RequestRouterTest, WhatComesDuringAHoldRunsAfterItInOrder) {
    std::vector<std::string> order;
    router.whenIdle([&] { order.push_back("idle"); });
    EXPECT_EQ(order, std::vector<std::string>{"idle"}) << "no hold: at once";
    order.clear();

    RequestChannel view(router, device->requestRunner(), &context);
    {
        const RequestRouter::Hold hold(router);
        const uint64_t before = device->requestRunner().acceptedCount();
        view.submit(DeviceRequest::read(0x10), [&](const RequestResult&) { order.push_back("result"); });
        ASSERT_TRUE(waitForServed(before + 1));
        QCoreApplication::processEvents();  // the result arrives, and waits
        router.whenIdle([&] { order.push_back("first"); });
        router.whenIdle([&] { order.push_back("second"); });
        EXPECT_TRUE(order.empty()) << "held back";
        EXPECT_TRUE(router.isAwaitingResult()) << "the result is still to be acted on";
    }
    EXPECT_TRUE(order.empty()) << "not from inside the holder's work";
    ASSERT_TRUE(waitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"result", "first", "second"}));
    EXPECT_FALSE(router.isHoldingBack());
    EXPECT_FALSE(router.isAwaitingResult());
}

// Given up while its result is held back, gone, or replaced by a newer
// request: the result is dropped, and nothing of it reaches another channel.
TEST_F(RequestRouterTest, AChannelThatGaveUpOrWentNeverSeesItsResult) {
    for (const char* way : {"abandoned", "destroyed", "replaced"}) {
        SCOPED_TRACE(way);
        seen.clear();
        auto channel = std::make_unique<RequestChannel>(router, device->requestRunner(), &context);
        RequestChannel other(router, device->requestRunner(), &context);
        {
            const RequestRouter::Hold hold(router);
            const uint64_t before = device->requestRunner().acceptedCount();
            channel->submit(DeviceRequest::read(0x10), recordAs("first"));
            ASSERT_TRUE(waitForServed(before + 1)) << "the result has come and waits";
            if (std::string(way) == "abandoned") channel->abandon();
            if (std::string(way) == "destroyed") channel.reset();
            if (std::string(way) == "replaced") channel->submit(DeviceRequest::read(0x11), recordAs("second"));
            other.submit(DeviceRequest::read(0x11), recordAs("other"));
        }
        ASSERT_TRUE(waitFor([&] { return !router.isAwaitingResult() && !router.isHoldingBack(); }));
        std::vector<std::string> names;
        for (const auto& [name, result] : seen) names.push_back(name);
        if (std::string(way) == "replaced")
            EXPECT_EQ(names, (std::vector<std::string>{"second", "other"}));
        else
            EXPECT_EQ(names, std::vector<std::string>{"other"});
    }
}

TEST_F(RequestRouterTest, ARequestOnAClosedPortEndsAtOnceAsNeverServed) {
    RequestChannel view(router, device->requestRunner(), &context);
    device->closePort();
    view.submit(DeviceRequest::read(0x10), recordAs("view"));
    ASSERT_TRUE(seenCount(1));
    EXPECT_EQ(seen[0].second.outcome, RequestOutcome::PortClosed);
    EXPECT_FALSE(seen[0].second.ok());
    EXPECT_FALSE(view.isWaiting());
}

}  // namespace
}  // namespace fieldsetup::testing
