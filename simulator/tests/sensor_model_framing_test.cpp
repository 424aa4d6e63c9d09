// How the model cuts the PC's bytes into frames.
#include <gtest/gtest.h>

#include "sensor_frames.h"

namespace simulator {
namespace {

using namespace simulator::testing;

// Every test starts with the model online and released, so the frames below meet programming mode
// with write protection lifted.
class Framing : public ::testing::Test {
protected:
    void SetUp() override { bringOnline(model, true); }
    SensorModel model;
};

// The 7-byte Set arrives in pieces of 2, 4 and 1 bytes, and only the call that completes it gets
// the reply. The Get then arrives one byte per call and is still recorded as one whole frame.
TEST_F(Framing, FrameSplitAcrossCallsIsAnsweredWhenComplete) {
    const Bytes set = setRequest(0x1E, 77);
    EXPECT_EQ(replyTo(model, Bytes(set.begin(), set.begin() + 2)), kNoReply);
    EXPECT_EQ(replyTo(model, Bytes(set.begin() + 2, set.begin() + 6)), kNoReply);
    EXPECT_EQ(replyTo(model, Bytes(set.begin() + 6, set.end())), kAckReply);
    for (uint8_t byte : getRequest(0x1E)) replyTo(model, {byte});
    EXPECT_EQ(model.framesReceived().back(), getRequest(0x1E));
    EXPECT_EQ(model.field(0x1E), 77);
}

// The four leading bytes start no request and are skipped, so the Get right after them is answered
// as if it came alone.
TEST_F(Framing, GarbageBeforeARequestIsDropped) {
    Bytes bytes{0x00, 0x0D, 0xFF, 0x06};
    const Bytes get = getRequest(0x1A);
    bytes.insert(bytes.end(), get.begin(), get.end());
    EXPECT_EQ(replyTo(model, bytes), valueReply(1000));
}

// The three bytes before the Get form what the test names a frame without terminator. They get no
// reply but are still recorded, which makes four frames together with the two that SetUp sent.
TEST_F(Framing, FrameWithoutTerminatorIsNotAnsweredAndTheNextOneIs) {
    Bytes bytes{0x52, 0x1A, 0x0A};
    const Bytes get = getRequest(0x1B);
    bytes.insert(bytes.end(), get.begin(), get.end());
    EXPECT_EQ(replyTo(model, bytes), valueReply(283000));
    EXPECT_EQ(model.framesReceived().size(), 4u);  // two requests of SetUp, both of these
}

TEST_F(Framing, DiscardedPartialFrameDoesNotSwallowTheNextRequest) {
    replyTo(model, {0x57, 0x1E, 0x00});
    model.discardPartialFrame();
    EXPECT_EQ(replyTo(model, getRequest(0x1A)), valueReply(1000));
}

// endIndex is the index of a frame's last byte in the burst. The 3-byte Get fills 0 to 2, the 0x00
// at 3 is skipped, and the 7-byte Set fills 4 to 10.
TEST_F(Framing, SeveralFramesInOneBurstTellWhereEachEnded) {
    Bytes bytes = getRequest(0x1A);
    bytes.push_back(0x00);
    const Bytes set = setRequest(0x1E, 5);
    bytes.insert(bytes.end(), set.begin(), set.end());
    const auto events = model.receiveFrames(bytes.data(), bytes.size());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].endIndex, 2u);
    EXPECT_EQ(events[0].replies.at(0).bytes, valueReply(1000));
    EXPECT_EQ(events[1].endIndex, 10u);
    EXPECT_EQ(events[1].frame, set);
    EXPECT_EQ(events[1].replies.at(0).bytes, kAckReply);
}

// Two Get bytes sent before setRts(true) and a 0x0D sent before setRts(false) must not join into a
// frame with later bytes. bringOnline runs again before the full Get, which is then answered
// normally.
TEST_F(Framing, BytesWhileTheSupplyIsOffAreLost) {
    const Bytes get = getRequest(0x1A);
    replyTo(model, Bytes(get.begin(), get.begin() + 2));
    model.setRts(true);
    replyTo(model, {0x0D});
    model.setRts(false);
    bringOnline(model, false);
    EXPECT_EQ(replyTo(model, getRequest(0x1A)), valueReply(1000));
}

}  // namespace
}  // namespace simulator
