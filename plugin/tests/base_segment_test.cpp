// The base segment's requests against the simulated sensor: each result
// reaches the segment that asked, on the device's worker thread, a closed
// port fails a request at once, and a request still under way when the
// segment ends never reaches it.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <thread>

#include "plugin/base_tavrix_analog_test_segment.h"
#include "segment_fixture.h"

namespace {

using sensorlink::BlockingRequester;
using sensorlink::DeviceRequest;

// A segment whose step machine only records what reaches it.
class ProbeSegment : public BaseTavrixAnalogTestSegment {
public:
    struct Arrival {
        int result;
        int32_t value;  // the asked field's value in the table as the result came
        std::thread::id thread;
    };

    ProbeSegment() { useStatusWindow_ = 0; }

    void read(int field) {
        {
            std::lock_guard lock(mutex_);
            field_ = field;
        }
        readField(field);
    }
    void onDeviceResult(int result) override {
        std::lock_guard lock(mutex_);
        arrivals_.push_back({result, getField(field_), std::this_thread::get_id()});
        arrived_.notify_all();
    }
    std::vector<Arrival> arrivals() const {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    bool waitForArrivals(std::size_t count) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(30), [&] { return arrivals_.size() >= count; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    int field_ = 0;
    std::vector<Arrival> arrivals_;
};

class BaseSegmentTest : public SegmentFixture {
protected:
    void SetUp() override {
        SegmentFixture::SetUp();
        bringSensorOnline();
        ASSERT_EQ(segment.isValid(), 1);
        segment.beginSegment();
    }
    void TearDown() override {
        segment.endSegment();
        SegmentFixture::TearDown();
    }
    // Replies to `field` come late, so that a request for it stays under way.
    void delayReplies(uint8_t field) {
        simulator::FaultSettings late;
        late.replyDelayMs = 200;
        late.delayedFields = {field};
        model->setFaults(late);
    }
    ProbeSegment segment;
};

TEST_F(BaseSegmentTest, OnlyTheSegmentsOwnResultReachesItOnTheDevicesWorkerThread) {
    model->setStoredField(0x1C, 2000);
    model->setStoredField(0x1A, 1500);
    delayReplies(0x1C);
    // Another asker's read is under way as the segment asks for its own.
    std::atomic<int> otherResults{0};
    sensorlink::RequestOwner other(device.requestRunner(), [](std::function<void()> deliver) { deliver(); });
    other.submit(DeviceRequest::read(0x1C), [&](const sensorlink::RequestResult& r) {
        EXPECT_EQ(r.value, 2000);
        ++otherResults;
    });
    segment.read(0x1A);
    ASSERT_TRUE(segment.waitForArrivals(1));

    EXPECT_EQ(otherResults.load(), 1);  // served first, one at a time
    const auto arrivals = segment.arrivals();
    ASSERT_EQ(arrivals.size(), 1u) << "the other asker's result reached the segment";
    EXPECT_EQ(arrivals[0].result, plugin::kRequestSucceeded);
    EXPECT_EQ(arrivals[0].value, 1500);
    EXPECT_NE(arrivals[0].thread, std::this_thread::get_id());
}

TEST_F(BaseSegmentTest, AClosedPortFailsTheRequestAtOnceOnTheAskingThread) {
    device.closePort();
    segment.read(0x1A);
    const auto arrivals = segment.arrivals();  // no wait: it has come already
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0].result, plugin::kRequestFailed);
    EXPECT_EQ(arrivals[0].thread, std::this_thread::get_id());
    EXPECT_THAT(frames(), ::testing::IsEmpty());
}

TEST_F(BaseSegmentTest, ARequestStillUnderWayWhenTheSegmentEndsNeverReachesIt) {
    delayReplies(0x1A);
    segment.read(0x1A);
    ASSERT_TRUE(wire.waitForBlockedRead(5000)) << "the read is not under way";
    segment.endSegment();
    // The runner serves requests in order: once this one is done, the
    // segment's result has come and been dropped.
    BlockingRequester after(device.requestRunner());
    EXPECT_TRUE(after.run(DeviceRequest::read(0x1C)).ok());
    EXPECT_THAT(frames(), ::testing::ElementsAre(std::vector<uint8_t>{0x52, 0x1A, 0x0D},
                                                 std::vector<uint8_t>{0x52, 0x1C, 0x0D}));
    EXPECT_TRUE(segment.arrivals().empty());
    segment.beginSegment();  // for TearDown's endSegment
}

}  // namespace
