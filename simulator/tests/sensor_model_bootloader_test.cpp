// The bootloader: entry, length-prefixed frames with their one-byte
// acknowledgement, faults on chosen frames, and the way back.
#include <gtest/gtest.h>

#include "sensor_frames.h"

namespace simulator {
namespace {

using namespace simulator::testing;

const Bytes kBootAck{0x11};
const Bytes kBootNak{0x15};

class Bootloader : public ::testing::Test {
protected:
    void enter() {
        bringOnline(model, true);
        ASSERT_EQ(replyTo(model, setRequest(0x50, SensorModel::kSecurityCode)), kAckReply);
        ASSERT_FALSE(model.inBootloader());
        powerCycle(model);
        ASSERT_TRUE(model.inBootloader());
    }
    SensorModel model;
};

TEST_F(Bootloader, AcknowledgesEachFrameAndKeepsTheImage) {
    enter();
    EXPECT_EQ(replyTo(model, {0x00, 0x03, 0xAA, 0xBB, 0xCC}), kBootAck);
    EXPECT_EQ(replyTo(model, {0x00, 0x01, 0xDD}), kBootAck);
    EXPECT_EQ(replyTo(model, {0x00, 0x00}), kBootAck);
    EXPECT_EQ(model.receivedImage(), (Bytes{0x00, 0x03, 0xAA, 0xBB, 0xCC, 0x00, 0x01, 0xDD, 0x00, 0x00}));
    EXPECT_EQ(model.framesReceived().back(), (Bytes{0x00, 0x00}));
}

TEST_F(Bootloader, FrameArrivingInPiecesIsAcknowledgedOnceWhole) {
    enter();
    Bytes frame{0x01, 0x02};  // 258 bytes of payload
    for (int i = 0; i < 258; ++i) frame.push_back(static_cast<uint8_t>(i));
    EXPECT_EQ(replyTo(model, Bytes(frame.begin(), frame.begin() + 1)), kNoReply);
    EXPECT_EQ(replyTo(model, Bytes(frame.begin() + 1, frame.begin() + 100)), kNoReply);
    EXPECT_EQ(replyTo(model, Bytes(frame.begin() + 100, frame.end())), kBootAck);
    EXPECT_EQ(model.receivedImage(), frame);
}

TEST_F(Bootloader, PowerCycleLeavesItAndKeepsTheImage) {
    enter();
    replyTo(model, {0x00, 0x01, 0x5A});
    powerCycle(model);
    EXPECT_FALSE(model.inBootloader());
    EXPECT_EQ(replyTo(model, programmingRequest()), kAckReply);
    EXPECT_EQ(model.receivedImage(), (Bytes{0x00, 0x01, 0x5A}));
}

TEST_F(Bootloader, StartsAtOnceWhereNoPowerCycleCanBeSeen) {
    model.setBootloaderWithoutPowerCycle(true);
    bringOnline(model, true);
    // The command's reply, then the first frame in the same burst of bytes.
    Bytes bytes = setRequest(0x50, SensorModel::kSecurityCode);
    bytes.insert(bytes.end(), {0x00, 0x01, 0x77});
    EXPECT_EQ(replyTo(model, bytes), (Bytes{0x06, 0x0D, 0x11}));
    EXPECT_TRUE(model.inBootloader());
    EXPECT_EQ(model.receivedImage(), (Bytes{0x00, 0x01, 0x77}));
}

// A supply switched apart from RTS (a test station's power control) gives
// the power cycle that a real sensor needs to start its bootloader.
TEST_F(Bootloader, StartedAtOnceItIsBackAfterThePowerCycleUntilADownloadBegan) {
    model.setBootloaderWithoutPowerCycle(true);
    bringOnline(model, true);
    ASSERT_EQ(replyTo(model, setRequest(0x50, SensorModel::kSecurityCode)), kAckReply);
    ASSERT_TRUE(model.inBootloader());
    model.setRts(true);
    EXPECT_FALSE(model.inBootloader()) << "no supply, no bootloader";
    model.setRts(false);
    EXPECT_TRUE(model.inBootloader());
    EXPECT_EQ(replyTo(model, {0x00, 0x01, 0x77}), kBootAck);
    // The image has begun: a power cycle now ends the bootloader as ever.
    powerCycle(model);
    EXPECT_FALSE(model.inBootloader());
    EXPECT_EQ(model.receivedImage(), (Bytes{0x00, 0x01, 0x77}));
    // So does a second power cycle after the one the command waited for.
    bringOnline(model, true);
    ASSERT_EQ(replyTo(model, setRequest(0x50, SensorModel::kSecurityCode)), kAckReply);
    powerCycle(model);
    ASSERT_TRUE(model.inBootloader());
    powerCycle(model);
    EXPECT_FALSE(model.inBootloader());
}

// Where no power cycle comes, the bootloader ends after a quiet period; the
// times are given to the model, so these tests do not wait.
class BootloaderQuietLimit : public Bootloader {
protected:
    using ms = std::chrono::milliseconds;
    void SetUp() override {
        model.setBootloaderWithoutPowerCycle(true);
        model.setBootloaderQuietLimit(ms(2000));
    }
    Bytes feed(const Bytes& bytes, ModelClock::time_point at) {
        Bytes joined;
        for (const auto& event : model.receiveFrames(bytes.data(), bytes.size(), at))
            for (const auto& reply : event.replies) joined.insert(joined.end(), reply.bytes.begin(), reply.bytes.end());
        return joined;
    }
    const ModelClock::time_point t0 = ModelClock::now();
};

TEST_F(BootloaderQuietLimit, EachByteStartsTheQuietPeriodAnewAndTheEndIsAPowerUp) {
    bringOnline(model, true);
    ASSERT_EQ(feed(setRequest(0x1A, 1500), t0), kAckReply);  // not saved to the user space
    ASSERT_EQ(feed(setRequest(0x50, SensorModel::kSecurityCode), t0), kAckReply);
    ASSERT_TRUE(model.inBootloader());
    EXPECT_EQ(model.bootloaderQuietDeadline(), t0 + ms(2000));
    EXPECT_EQ(feed({0x00, 0x01, 0x77}, t0 + ms(1500)), kBootAck);
    EXPECT_EQ(feed({0x00, 0x04, 0x01}, t0 + ms(3000)), kNoReply);  // a frame that stalls

    EXPECT_FALSE(model.idle(t0 + ms(4999)));
    EXPECT_TRUE(model.inBootloader());
    EXPECT_TRUE(model.idle(t0 + ms(5000)));
    EXPECT_FALSE(model.inBootloader());
    EXPECT_FALSE(model.bootloaderQuietDeadline().has_value());
    EXPECT_FALSE(model.idle(t0 + ms(9000)));

    // Restarted as at power-up: measuring mode, fields from the user space,
    // the stalled frame gone; the image received is kept.
    EXPECT_EQ(model.powerCycles(), 0);
    EXPECT_FALSE(model.inProgrammingMode());
    EXPECT_EQ(model.field(0x1A), 1000);
    EXPECT_EQ(feed(programmingRequest(), t0 + ms(5001)), kAckReply);
    EXPECT_EQ(model.receivedImage(), (Bytes{0x00, 0x01, 0x77}));
}

TEST_F(BootloaderQuietLimit, ZeroKeepsTheBootloaderUntilAPowerCycle) {
    model.setBootloaderQuietLimit(ms(0));
    bringOnline(model, true);
    ASSERT_EQ(feed(setRequest(0x50, SensorModel::kSecurityCode), t0), kAckReply);
    EXPECT_FALSE(model.bootloaderQuietDeadline().has_value());
    EXPECT_FALSE(model.idle(t0 + std::chrono::hours(24)));
    EXPECT_TRUE(model.inBootloader());
}

TEST_F(BootloaderQuietLimit, CountsFromThePowerUpThatStartedTheBootloader) {
    model.setBootloaderWithoutPowerCycle(false);
    bringOnline(model, true);
    ASSERT_EQ(feed(setRequest(0x50, SensorModel::kSecurityCode), t0), kAckReply);
    EXPECT_FALSE(model.bootloaderQuietDeadline().has_value()) << "not started before the power cycle";
    const auto before = ModelClock::now();
    powerCycle(model);
    const auto deadline = model.bootloaderQuietDeadline();
    ASSERT_TRUE(deadline.has_value());
    EXPECT_GE(*deadline, before + ms(2000));
    EXPECT_FALSE(model.idle(*deadline - ms(1)));
    EXPECT_TRUE(model.idle(*deadline));
}

struct FrameFaultCase {
    const char* name;
    FaultSettings faults;
    std::vector<Bytes> repliesToSends;  // frame 1, frame 2, frame 2 again, frame 2 once more
    Bytes image;
};

// The image of one-byte frames carrying these bytes.
Bytes image(std::initializer_list<uint8_t> payloads) {
    Bytes bytes;
    for (uint8_t p : payloads) bytes.insert(bytes.end(), {0x00, 0x01, p});
    return bytes;
}

FaultSettings nakOnFrame2(bool once) {
    FaultSettings f;
    f.nakFrames = {2};
    f.failFramesOnce = once;
    return f;
}

FaultSettings silentOnFrame2(bool once) {
    FaultSettings f;
    f.silentFrames = {2};
    f.failFramesOnce = once;
    return f;
}

class BootloaderFrameFaults : public Bootloader, public ::testing::WithParamInterface<FrameFaultCase> {};

TEST_P(BootloaderFrameFaults, HitTheChosenFrameAndItsResends) {
    const auto& c = GetParam();
    enter();
    model.setFaults(c.faults);
    const std::vector<Bytes> sends{{0x00, 0x01, 0x01}, {0x00, 0x01, 0x02}, {0x00, 0x01, 0x02}, {0x00, 0x01, 0x02}};
    std::vector<Bytes> replies;
    for (const auto& frame : sends) replies.push_back(replyTo(model, frame));
    EXPECT_EQ(replies, c.repliesToSends);
    EXPECT_EQ(model.receivedImage(), c.image);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BootloaderFrameFaults,
    ::testing::Values(
        FrameFaultCase{"NakOnce", nakOnFrame2(true), {kBootAck, kBootNak, kBootAck, kBootAck}, image({1, 2, 2})},
        FrameFaultCase{"NakAlways", nakOnFrame2(false), {kBootAck, kBootNak, kBootNak, kBootNak}, image({1})},
        FrameFaultCase{"SilentOnce", silentOnFrame2(true), {kBootAck, kNoReply, kBootAck, kBootAck},
                       image({1, 2, 2})},
        FrameFaultCase{"SilentAlways", silentOnFrame2(false), {kBootAck, kNoReply, kNoReply, kNoReply}, image({1})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace simulator
