// The EEPROM commands, the DAC drive and what a power cycle keeps.
#include <gtest/gtest.h>

#include "sensor_frames.h"

namespace simulator {
namespace {

using namespace simulator::testing;

constexpr uint32_t kCode = SensorModel::kSecurityCode;

class SensorCommands : public ::testing::Test {
protected:
    // Programming mode with the security released, so the sets in each test are accepted.
    void SetUp() override { bringOnline(model, true); }
    // A failing ASSERT here returns only from this helper, and the test goes on.
    void set(uint8_t field, uint32_t value) { ASSERT_EQ(replyTo(model, setRequest(field, value)), kAckReply); }
    SensorModel model;
};

TEST_F(SensorCommands, SavedValueSurvivesAPowerCycle) {
    set(0x1A, 1500);
    set(0x44, 0);
    // Set to field 0x44 counts one EEPROM save and copies 1500 into the user space.
    EXPECT_EQ(model.eepromSaves(), 1);
    EXPECT_EQ(model.userSpaceField(0x1A), 1500);
    powerCycle(model);
    EXPECT_EQ(model.field(0x1A), 1500);
}

TEST_F(SensorCommands, UnsavedValueIsLostAtPowerCycle) {
    set(0x1A, 1500);
    powerCycle(model);
    // Without a save, the power cycle brings back 1000, the value as built.
    EXPECT_EQ(model.field(0x1A), 1000);
    EXPECT_EQ(model.eepromSaves(), 0);
}

TEST_F(SensorCommands, PowerCycleRestartsInMeasuringModeAndProtected) {
    powerCycle(model);
    EXPECT_EQ(model.powerCycles(), 1);
    EXPECT_FALSE(model.inProgrammingMode());
    EXPECT_FALSE(model.securityReleased());
    // After the power cycle a get has no reply until programming mode is requested again.
    EXPECT_EQ(replyTo(model, getRequest(0x1A)), kNoReply);
    bringOnline(model, false);
    EXPECT_EQ(replyTo(model, setRequest(0x1A, 5)), kNakReply);
}

TEST_F(SensorCommands, SupplyOffHearsNothingAndOnlyTheFallingEdgeCounts) {
    // RTS high is the supply off; repeating a level changes nothing, and only the fall back to low
    // counts a power cycle.
    model.setRts(true);
    model.setRts(true);
    EXPECT_EQ(replyTo(model, programmingRequest()), kNoReply);
    EXPECT_EQ(model.programmingRequests(), 1);  // the one of SetUp
    EXPECT_EQ(model.powerCycles(), 0);
    model.setRts(false);
    model.setRts(false);
    EXPECT_EQ(model.powerCycles(), 1);
}

TEST_F(SensorCommands, ReloadFactoryRestoresTheLiveValues) {
    set(0x1A, 1500);
    set(0x02, 42);
    set(0x43, 0);
    // Field 0x43 undoes both live changes, bringing back 1000 and 1000000.
    EXPECT_EQ(model.field(0x1A), 1000);
    EXPECT_EQ(model.field(0x02), 1000000);
}

TEST_F(SensorCommands, SaveToFactorySpaceIsWhatReloadBringsBack) {
    set(0x1A, 1500);
    set(0x42, kCode);
    EXPECT_EQ(model.factorySpaceField(0x1A), 1500);
    set(0x1A, 700);
    set(0x43, 0);
    EXPECT_EQ(model.field(0x1A), 1500);
    // The factory save changed only the factory space; the user space still holds 1000.
    EXPECT_EQ(model.userSpaceField(0x1A), 1000);  // the user space is another copy
}

TEST_F(SensorCommands, SetDacKeepsTheLastValue) {
    set(0x48, 0x1FFFF);
    set(0x48, 0x20000);
    EXPECT_EQ(model.lastSetDac(), 0x20000);
    // A refused value leaves the last accepted one in place.
    EXPECT_EQ(replyTo(model, setRequest(0x48, 0x40000)), kNakReply);
    EXPECT_EQ(model.lastSetDac(), 0x20000);
}

TEST_F(SensorCommands, StoredFieldIsWhatThePowerCycleBringsBack) {
    model.setField(0x1B, 1);
    model.setStoredField(0x1C, 4000);
    powerCycle(model);
    // setField changes only the live value, so the power cycle brings back 283000 for field 0x1B,
    // while setStoredField makes 4000 the value that comes back for 0x1C.
    EXPECT_EQ(model.field(0x1B), 283000);
    EXPECT_EQ(model.field(0x1C), 4000);
}

}  // namespace
}  // namespace simulator
