// A sensor that sends a reply twice, or late: the line's in-step rule must
// never let a reply be kept for another request's. Every byte takes its
// 4800-baud time here, so the device can tell bytes that came before a
// request could have been answered.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "device_fixture.h"
#include "sensorlink/in_step_pass.h"
#include "sensorlink/request_runner.h"
#include "sensorlink/write_and_store_sequence.h"

using sensorlink::DeviceRequest;
using sensorlink::RequestResult;
using sensorlink::ReplyVerdict;

class DeviceInStep : public DeviceFixture {
protected:
    DeviceInStep() { lineTiming = true; }
    void SetUp() override {
        DeviceFixture::SetUp();
        open();
        requester = std::make_unique<sensorlink::BlockingRequester>(device.requestRunner());
        ASSERT_TRUE(requester->run(DeviceRequest::bringOnline(-1)).ok());
        ASSERT_TRUE(requester->run(DeviceRequest::write(0x41, 0x5A455751)).ok());
    }
    void TearDown() override {
        requester.reset();
        DeviceFixture::TearDown();
    }

    struct Run {
        bool held = false;
        std::vector<int32_t> values;  // as read; 0 for a read that failed
    };
    // Reads `fields` one after the other (each tried up to three times, as
    // callers do), `rest` apart, then checks the line quiet.
    Run readRun(const std::vector<uint8_t>& fields, std::chrono::milliseconds rest) {
        Run run;
        const sensorlink::InStepPass pass(device.outOfStepCount());
        bool allRead = true;
        for (uint8_t field : fields) {
            RequestResult result;
            for (int attempt = 0; attempt < 3 && !result.ok(); ++attempt) {
                result = requester->run(DeviceRequest::read(field));
                std::this_thread::sleep_for(rest);
            }
            allRead = allRead && result.ok();
            run.values.push_back(result.ok() ? result.value : 0);
        }
        run.held = allRead && pass.heldBy(requester->run(DeviceRequest::confirmInStep()));
        return run;
    }

    std::unique_ptr<sensorlink::BlockingRequester> requester;
};

TEST_F(DeviceInStep, ARunThatHoldsHasEveryFieldsOwnValue) {
    const std::vector<uint8_t> fields = {0x1A, 0x19, 0x1E, 0x1B, 0x1C};
    std::vector<int32_t> expected;
    for (uint8_t f : fields) {
        model->setField(f, 0x1000 + f);
        expected.push_back(0x1000 + f);
    }
    struct Case {
        int repeatAfterMs;  // -1: no repeat
        int restMs;         // between requests
        bool mustBeFound;   // the repeat comes while the run still listens
    };
    const Case cases[] = {
        {-1, 0, false}, {0, 0, true}, {0, 100, true}, {150, 0, false}, {150, 100, true}, {300, 0, false}, {300, 100, true},
    };
    for (const Case& c : cases) {
        simulator::FaultSettings faults;
        if (c.repeatAfterMs >= 0) {
            faults.repeatedFields = {0x1A};
            faults.repeatAfterMs = c.repeatAfterMs;
        }
        model->setFaults(faults);
        const uint64_t before = device.outOfStepCount();
        const Run run = readRun(fields, std::chrono::milliseconds(c.restMs));
        const std::string name = "repeat " + std::to_string(c.repeatAfterMs) + " ms, rest " + std::to_string(c.restMs);
        if (run.held) {
            EXPECT_EQ(run.values, expected) << name << ": a run that held kept a shifted value";
        }
        if (c.repeatAfterMs < 0) {
            EXPECT_TRUE(run.held) << name;
        }
        if (c.mustBeFound) {
            EXPECT_FALSE(run.held) << name;
            EXPECT_GT(device.outOfStepCount(), before) << name;
        }
        // Whatever the repeat left behind is taken off the line by a check,
        // and the line is in step again for the next run.
        model->setFaults({});
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        requester->run(DeviceRequest::confirmInStep());
        const Run clean = readRun(fields, std::chrono::milliseconds(0));
        EXPECT_TRUE(clean.held) << name << ": the line stays out of step after the fault";
        EXPECT_EQ(clean.values, expected) << name;
    }
}

TEST_F(DeviceInStep, BytesBeforeTheRequestCanHaveBeenAnsweredFailItAsOutOfStep) {
    // The repeat of 1A's reply is still arriving while 19's request goes
    // out: 19 fails out of step and is never given 1A's value.
    model->setField(0x1A, 111);
    model->setField(0x19, 222);
    simulator::FaultSettings faults;
    faults.repeatedFields = {0x1A};
    model->setFaults(faults);
    ASSERT_TRUE(requester->run(DeviceRequest::read(0x1A)).ok());
    const RequestResult second = requester->run(DeviceRequest::read(0x19));
    EXPECT_FALSE(second.ok());
    EXPECT_EQ(second.verdict, ReplyVerdict::OutOfStep);
    EXPECT_NE(second.value, 111);
    model->setFaults({});
    const RequestResult again = requester->run(DeviceRequest::read(0x19));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value, 222);
}

TEST_F(DeviceInStep, ARefusedStoreIsNeverTakenForStoredAfterARepeatedAcknowledgement) {
    for (int repeatAfterMs : {0, 150}) {
        simulator::FaultSettings faults;
        faults.repeatedFields = {0x1A};
        faults.repeatAfterMs = repeatAfterMs;
        faults.refusedFields = {0x44};
        model->setFaults(faults);
        sensorlink::WriteAndStoreSequence sequence({{0x1A, 5}}, sensorlink::ReadBack::Skip);
        while (const auto request = sequence.next()) sequence.take(requester->run(*request));
        EXPECT_FALSE(sequence.outcome().ok()) << repeatAfterMs;
        EXPECT_FALSE(sequence.outcome().stored()) << repeatAfterMs;
        EXPECT_EQ(model->eepromSaves(), 0);
        model->setFaults({});
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        requester->run(DeviceRequest::confirmInStep());
    }
}

TEST_F(DeviceInStep, ALateReplyIsAwaitedForItsOwnRequestsReplyTimeOnly) {
    // A reply within its request's reply time and the margin is taken off
    // the line before the next request; one later still is found out of
    // step by the run that follows, never kept as its value.
    struct Case {
        uint8_t field;
        bool isSet;
        int delayMs;
        bool nextRunHolds;
    };
    const Case cases[] = {
        {0x1A, false, 900, true},    // a Get's reply within 250 + 750 ms
        {0x1A, false, 1200, false},  // ... beyond it
        {0x44, true, 2600, true},    // the EEPROM store's within 2000 + 750 ms
    };
    model->setField(0x19, 778899);
    for (const Case& c : cases) {
        simulator::FaultSettings late;
        late.replyDelayMs = c.delayMs;
        late.delayedFields = {c.field};
        model->setFaults(late);
        const RequestResult first =
            requester->run(c.isSet ? DeviceRequest::write(c.field, 0) : DeviceRequest::read(c.field));
        EXPECT_FALSE(first.ok()) << c.delayMs;
        EXPECT_EQ(first.verdict, ReplyVerdict::NoResponse) << c.delayMs;
        const Run next = readRun({0x19}, std::chrono::milliseconds(0));
        EXPECT_EQ(next.held, c.nextRunHolds) << c.delayMs;
        if (next.held) {
            EXPECT_EQ(next.values[0], 778899) << c.delayMs;
        }
        model->setFaults({});
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        requester->run(DeviceRequest::confirmInStep());
    }
}
