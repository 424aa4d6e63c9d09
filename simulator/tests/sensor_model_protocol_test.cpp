// Get and Set as the sensor answers them: values, write protection,
// read-only fields, measuring mode.
#include <gtest/gtest.h>

#include "sensor_frames.h"

namespace simulator {
namespace {

using namespace simulator::testing;

// Short alias, because several Set cases must carry the model's exact security code, and kCode + 1
// is the nearest wrong one.
constexpr uint32_t kCode = SensorModel::kSecurityCode;

// released is passed to bringOnline and decides whether write protection is already lifted before
// the request is sent.
struct ExchangeCase {
    const char* name;
    bool released;
    Bytes request;
    Bytes expectedReply;
};

class ProgrammingModeExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(ProgrammingModeExchange, RepliesAsTheSensorDoes) {
    const auto& c = GetParam();
    SensorModel model;
    bringOnline(model, c.released);
    EXPECT_EQ(replyTo(model, c.request), c.expectedReply);
}

// Reading needs only programming mode, while writing a parameter also needs release by a Set of
// 0x41 with kCode. Fields 0x49 and 0x4A refuse any Set. A Set of 0x40 with 1 is refused even after
// release, while a repeated programming request is still acknowledged. Each command field accepts
// one value only: 0 for 0x44 and 0x43, kCode for 0x42 and 0x50. For 0x48, 0x2FFFF is accepted and
// 0x3FFFF is refused.
INSTANTIATE_TEST_SUITE_P(
    Replies, ProgrammingModeExchange,
    ::testing::Values(
        ExchangeCase{"GetMeasuringLength", false, getRequest(0x1A), valueReply(1000)},
        ExchangeCase{"GetGlobalConfiguration", false, getRequest(0x1D), valueReply(0x00224014)},
        ExchangeCase{"GetOutput2Configuration", false, getRequest(0x16), valueReply(0x00020102)},
        ExchangeCase{"GetMagnet1", false, getRequest(0x49), valueReply(250000)},
        ExchangeCase{"GetMagnet2", false, getRequest(0x4A), valueReply(750000)},
        ExchangeCase{"SetParameterBeforeRelease", false, setRequest(0x1A, 500), kNakReply},
        ExchangeCase{"SetParameterAfterRelease", true, setRequest(0x1A, 500), kAckReply},
        ExchangeCase{"ReleaseWithTheCode", false, setRequest(0x41, kCode), kAckReply},
        ExchangeCase{"ReleaseWithAWrongCode", false, setRequest(0x41, kCode + 1), kNakReply},
        ExchangeCase{"SetMagnet1IsReadOnly", true, setRequest(0x49, 1), kNakReply},
        ExchangeCase{"SetMagnet2IsReadOnly", true, setRequest(0x4A, 1), kNakReply},
        ExchangeCase{"ProgrammingRequestAgain", false, programmingRequest(), kAckReply},
        ExchangeCase{"ProgrammingFieldWithAnotherValue", true, setRequest(0x40, 1), kNakReply},
        // Commands are write protected ...
        ExchangeCase{"SaveUserBeforeRelease", false, setRequest(0x44, 0), kNakReply},
        ExchangeCase{"SaveFactoryBeforeRelease", false, setRequest(0x42, kCode), kNakReply},
        ExchangeCase{"ReloadFactoryBeforeRelease", false, setRequest(0x43, 0), kNakReply},
        ExchangeCase{"SetDacBeforeRelease", false, setRequest(0x48, 0x10000), kNakReply},
        ExchangeCase{"BootloaderBeforeRelease", false, setRequest(0x50, kCode), kNakReply},
        // ... take only their own value ...
        ExchangeCase{"SaveUserWithAValue", true, setRequest(0x44, 1), kNakReply},
        ExchangeCase{"SaveFactoryWithoutTheCode", true, setRequest(0x42, 0), kNakReply},
        ExchangeCase{"ReloadFactoryWithAValue", true, setRequest(0x43, 7), kNakReply},
        ExchangeCase{"SetDacOfOutput3", true, setRequest(0x48, 0x3FFFF), kNakReply},
        ExchangeCase{"BootloaderWithoutTheCode", true, setRequest(0x50, 0), kNakReply},
        // ... and are accepted with it.
        ExchangeCase{"SaveUser", true, setRequest(0x44, 0), kAckReply},
        ExchangeCase{"SaveFactory", true, setRequest(0x42, kCode), kAckReply},
        ExchangeCase{"ReloadFactory", true, setRequest(0x43, 0), kAckReply},
        ExchangeCase{"SetDacOfOutput2", true, setRequest(0x48, 0x2FFFF), kAckReply},
        ExchangeCase{"Bootloader", true, setRequest(0x50, kCode), kAckReply}),
    [](const auto& info) { return std::string(info.param.name); });

// Each 32-bit pattern must pass the Set, come back byte for byte from Get, and be stored as is.
// The patterns include all ones, the top bit alone and zero. field() gives int32_t, so 0xFFFFFFFF
// compares as -1 and 0x80000000 as the lowest int32_t.
TEST(SensorModelProtocol, ValuesTravelUnchangedWhateverTheirBytes) {
    SensorModel model;
    bringOnline(model, true);
    for (uint32_t value : {0x0D06150Du, 0xFFFFFFFFu, 0x80000000u, 0u}) {
        ASSERT_EQ(replyTo(model, setRequest(0x1E, value)), kAckReply);
        EXPECT_EQ(replyTo(model, getRequest(0x1E)), valueReply(value)) << std::hex << value;
        EXPECT_EQ(model.field(0x1E), static_cast<int32_t>(value));
    }
}

// Without release the Set of 0x1A is refused, and its default 1000 stays.
TEST(SensorModelProtocol, RefusedSetLeavesTheValue) {
    SensorModel model;
    bringOnline(model, false);
    replyTo(model, setRequest(0x1A, 500));
    EXPECT_EQ(model.field(0x1A), 1000);
}

// The magnet fields give whatever setMagnetPosition last set. A negative position goes out as its
// 32-bit two's complement, so -5 is sent as 0xFFFFFFFB.
TEST(SensorModelProtocol, MagnetPositionsAreLiveReadings) {
    SensorModel model;
    bringOnline(model, false);
    model.setMagnetPosition(1, 123456);
    model.setMagnetPosition(2, -5);
    EXPECT_EQ(replyTo(model, getRequest(0x49)), valueReply(123456));
    EXPECT_EQ(replyTo(model, getRequest(0x4A)), valueReply(static_cast<uint32_t>(-5)));
}

// A fresh model in measuring mode ignores Get, release and a Set of 0x40 alike, and none of them
// changes its state. Only the programming request is acknowledged. After it, Get is answered, and
// exactly one programming request has been counted.
TEST(SensorModelProtocol, MeasuringModeAnswersOnlyTheProgrammingRequest) {
    SensorModel model;
    EXPECT_EQ(replyTo(model, getRequest(0x1A)), kNoReply);
    EXPECT_EQ(replyTo(model, setRequest(0x41, kCode)), kNoReply);
    EXPECT_EQ(replyTo(model, setRequest(0x40, 1)), kNoReply);
    EXPECT_FALSE(model.securityReleased());
    EXPECT_FALSE(model.inProgrammingMode());

    EXPECT_EQ(replyTo(model, programmingRequest()), kAckReply);
    EXPECT_TRUE(model.inProgrammingMode());
    EXPECT_EQ(replyTo(model, getRequest(0x1A)), valueReply(1000));
    EXPECT_EQ(model.programmingRequests(), 1);
}

// The Get sent in measuring mode goes unanswered but is still recorded, while the lone 0x00 is
// not. clearFramesReceived empties the list but leaves requestsReceived at 2, so the two are kept
// apart.
TEST(SensorModelProtocol, FramesAreRecordedInOrder) {
    SensorModel model;
    const Bytes garbage{0x00};
    replyTo(model, getRequest(0x1A));
    replyTo(model, garbage);
    replyTo(model, programmingRequest());
    EXPECT_EQ(model.framesReceived(), (std::vector<Bytes>{getRequest(0x1A), programmingRequest()}));
    model.clearFramesReceived();
    EXPECT_TRUE(model.framesReceived().empty());
    EXPECT_EQ(model.requestsReceived(), 2);
}

}  // namespace
}  // namespace simulator
