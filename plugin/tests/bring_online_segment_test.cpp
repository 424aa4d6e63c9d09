// The bring-online segment run by the host's sequencing against the
// simulated sensor and its simulated supply.
#include "plugin/tavrix_analog_bring_online_test_segment.h"
#include "segment_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// These frames are counted in what went over the wire. The test's own message calls the first a
// programming-mode frame; the second is the security release.
const std::vector<uint8_t> kProgrammingFrame = {0x57, 0x40, 0x50, 0x52, 0x4F, 0x47, 0x0D};
const std::vector<uint8_t> kSecurityReleaseFrame = {0x57, 0x41, 0x5A, 0x45, 0x57, 0x51, 0x0D};

// The segment is told to power the sensor through the SimulatedSupply class. "after" and
// "postTest" are placed in the main run and the post-test list, so the outcomes show where
// sequencing went.
class BringOnlineSegmentTest : public SegmentFixture {
protected:
    void SetUp() override {
        SegmentFixture::SetUp();
        online.setPowerSupplyClass("SimulatedSupply");
    }
    // Counts only whole frames equal to the given one, byte for byte.
    long framesLike(const std::vector<uint8_t>& frame) const {
        const auto all = frames();
        return std::count(all.begin(), all.end(), frame);
    }
    TavrixAnalogBringOnlineTestSegment online;
    PassingSegment after, postTest;
};

TEST_F(BringOnlineSegmentTest, ASensorThatAnswersIsPoweredUpProgrammedAndReleased) {
    const auto report = run({{"Online", &online}, {"After", &after}});

    ASSERT_TRUE(report.valid) << report.invalidError;
    EXPECT_EQ(testkit::outcomeText(report.segments[0].outcome), std::string("next"));
    EXPECT_EQ(report.segments[0].className, "TavrixAnalogBringOnlineTestSegment");
    EXPECT_EQ(report.segments[0].displayName, "Tavrix Analog Bring Online");
    EXPECT_EQ(testkit::outcomeText(report.segments[1].outcome), std::string("next"));
    // The first status text is empty. Then come the steps in order: power off, the 3.0 s wait, the
    // attempt to communicate and the release.
    EXPECT_THAT(report.segments[0].statusTexts,
                ElementsAre("", "Turning off power", "Waiting for 3.0 sec", "Attempting to communicate with device...",
                            "Releasing security..."));
    // One off and one on command must make exactly one power cycle in the model.
    EXPECT_THAT(supply->commands(), ElementsAre("TurnOffVoltage", "TurnOnVoltage"));
    EXPECT_EQ(model->powerCycles(), 1);
    const auto sent = wire.writes();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kProgrammingFrame), 1)
        << "a programming-mode frame went to a sensor without power";
    // The wait took readings at 0, 1, 2, 3 s after its start (3.0 is not
    // enough) and moved on at the reading of 4 s.
    EXPECT_EQ(clockReadings.load(), 5);
    EXPECT_TRUE(model->inProgrammingMode());
    EXPECT_TRUE(model->securityReleased());
    EXPECT_EQ(frames().back(), kSecurityReleaseFrame);
    EXPECT_EQ(framesLike(kSecurityReleaseFrame), 1);
    EXPECT_THAT(warnings(), IsEmpty());
    EXPECT_EQ(testStatus(), 0.0);
}

TEST_F(BringOnlineSegmentTest, ASilentSensorGetsThreePowerCyclesThenAWarningAndTheFailedStatus) {
    simulator::FaultSettings silent;
    silent.silent = true;
    model->setFaults(silent);
    // With abort on error off, the failure becomes a warning, and the sequence still goes on to
    // "After".
    online.setAbortOnError(0);

    const auto report = run({{"Online", &online}, {"After", &after}});

    EXPECT_THAT(supply->commands(), ElementsAre("TurnOffVoltage", "TurnOnVoltage", "TurnOffVoltage", "TurnOnVoltage",
                                                "TurnOffVoltage", "TurnOnVoltage"));
    // Three attempts, each after a power cycle and a full wait of five readings, give 3 × 5 = 15.
    // Six supply commands come before the single warning.
    EXPECT_EQ(clockReadings.load(), 15);  // a full wait before each cycle
    EXPECT_THAT(warnings(),
                ElementsAre("Abort in TavrixAnalogBringOnlineTestSegment : Unable to communicate with Tavrix Analog device"));
    EXPECT_EQ(testStatus(), 30.0);
    EXPECT_EQ(online.failures(), 3);
    EXPECT_EQ(framesLike(kSecurityReleaseFrame), 0);
    EXPECT_EQ(testkit::outcomeText(report.segments[0].outcome), std::string("next"));
    EXPECT_EQ(testkit::outcomeText(report.segments[1].outcome), std::string("next"));
}

TEST_F(BringOnlineSegmentTest, ARefusedSecurityReleaseIsWrittenThreeTimesThenTheMethodSkipsToPostTest) {
    simulator::FaultSettings refusing;
    refusing.refusedFields = {0x41};
    model->setFaults(refusing);
    // With abort on error on, the failed release sends the run to the post-test list. So "After"
    // is not run, "Post" is, and the status stays 0.0.
    online.setAbortOnError(1);

    const auto report = run({{"Online", &online}, {"After", &after}}, {{"Post", &postTest}});

    EXPECT_THAT(supply->commands(), ElementsAre("TurnOffVoltage", "TurnOnVoltage"));  // one power cycle
    EXPECT_EQ(framesLike(kSecurityReleaseFrame), 3);
    EXPECT_THAT(warnings(), ElementsAre("Abort in TavrixAnalogBringOnlineTestSegment : Unable to release security"));
    EXPECT_EQ(testStatus(), 0.0);
    std::vector<std::string> outcomes;
    for (const auto& s : report.segments) outcomes.push_back(testkit::outcomeText(s.outcome));
    // Outcomes are listed in the order Online, After, Post.
    EXPECT_THAT(outcomes, ElementsAre("post-test", "not run", "next"));
}

TEST_F(BringOnlineSegmentTest, InManualModeTheOperatorSwitchesTheSupplyWhenTold) {
    // Manual mode comes from this registry entry and is read when a segment is constructed, so the
    // test makes a new segment after writing it.
    writeRegistry(kHostKeySection + "TavrixAnalogOnlineTSManualMode=1\n");
    TavrixAnalogBringOnlineTestSegment manual;  // reads the registry as it is made
    ASSERT_TRUE(manual.manualMode());
    // Clearing the platform removes the simulated supply, which is why its command list stays
    // empty. Only the sensor is added back.
    Platform::instance()->clear();  // no power supply at all
    Platform::instance()->addDevice(&device);
    // The requests the sensor had been sent when each question came: an
    // attempt to bring it online made before the operator has switched the
    // supply on would be spent on a sensor without power.
    uint64_t acceptedWhenOffAsked = 0;
    uint64_t acceptedWhenOnAsked = 0;
    // The two answers are used in order: the first for "Turn Off PS", the second for "Turn On PS".
    // Each records how many requests the runner had accepted, then sets the model's RTS line: true
    // on the off answer, false on the on answer.
    answers->answerMessageBox([this, &acceptedWhenOffAsked](const uikit::MessageBoxQuestion&) {
        acceptedWhenOffAsked = device.requestRunner().acceptedCount();
        model->setRts(true);  // the operator switches off
        return platform::kIdOk;
    });
    answers->answerMessageBox([this, &acceptedWhenOnAsked](const uikit::MessageBoxQuestion&) {
        acceptedWhenOnAsked = device.requestRunner().acceptedCount();
        model->setRts(false);
        return platform::kIdOk;
    });

    const auto report = run({{"Online", &manual}});

    ASSERT_TRUE(report.valid) << report.invalidError;
    EXPECT_THAT(answers->messageBoxTexts(), ElementsAre("Turn Off PS", "Turn On PS"));
    // Masking with 0xF keeps the button-type bits of the flags, which must be the OK-only type.
    EXPECT_EQ(answers->messageBoxes()[0].flags & 0xF, platform::kMbOk);
    // Equal counts mean no request reached the sensor between the two questions.
    EXPECT_EQ(acceptedWhenOnAsked, acceptedWhenOffAsked) << "the attempts began before the supply was on";
    EXPECT_THAT(supply->commands(), IsEmpty());
    EXPECT_EQ(model->powerCycles(), 1);
    EXPECT_TRUE(model->securityReleased());
    EXPECT_EQ(testkit::outcomeText(report.segments[0].outcome), std::string("next"));
}

// Each case must make the run invalid in the Online section before any request. No registered
// sensor gives 50001, and a supply class with no device gives 50003. Both errors are filed under
// BaseTavrixAnalogTestSegment.
TEST_F(BringOnlineSegmentTest, ChecksFailBeforeTheSensorHearsAnything) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"no sensor device", [&] { Platform::instance()->removeDevice(&device); }, "No Tavrix Analog Device Found"},
        {"no supply of the class", [&] { online.setPowerSupplyClass("BenchSupply"); }, "Can not find power supply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again with the sensor registered and the SimulatedSupply class, because
        // the previous case may have removed one or changed the other.
        Platform::instance()->addDevice(&device);
        online.setPowerSupplyClass("SimulatedSupply");
        c.arrange();
        const auto report = run({{"Online", &online}});
        EXPECT_FALSE(report.valid);
        EXPECT_EQ(report.invalidSection, "Online");
        EXPECT_EQ(report.invalidError, c.error);
        EXPECT_EQ(online.getError().stringId(), c.error == std::string("No Tavrix Analog Device Found") ? 50001 : 50003);
        EXPECT_EQ(online.getError().source(), "BaseTavrixAnalogTestSegment");
    }
    // Checked once after both cases: the model received no request, and the supply received no
    // command.
    EXPECT_EQ(model->requestsReceived(), 0);
    EXPECT_THAT(supply->commands(), IsEmpty());
}

// writeConfig followed by readConfig carries both the supply class and the abort flag across.
TEST_F(BringOnlineSegmentTest, SettingsGoThroughTheConfigurationStorageAndTheRegistry) {
    online.setAbortOnError(1);
    online.setPowerSupplyClass("BenchSupply");
    IniStorage stored;
    online.writeConfig(&stored);
    TavrixAnalogBringOnlineTestSegment restored;
    restored.readConfig(&stored);
    EXPECT_EQ(restored.powerSupplyClass(), "BenchSupply");
    EXPECT_EQ(restored.abortOnError(), 1);
    // A missing class is empty, a missing flag keeps the member's value.
    TavrixAnalogBringOnlineTestSegment fresh;
    IniStorage empty;
    fresh.setPowerSupplyClass("Kept?");
    // The class set to "Kept?" is overwritten with an empty one. The abort flag was never set, so
    // the value it keeps is 0. The manual flag and the SQL server and database names do not come
    // from this store.
    fresh.readConfig(&empty);
    EXPECT_EQ(fresh.powerSupplyClass(), "");
    EXPECT_EQ(fresh.abortOnError(), 0);
    EXPECT_FALSE(fresh.manualMode());
    EXPECT_EQ(fresh.sqlServer(), "db1");
    EXPECT_EQ(fresh.sqlDatabase(), "production");
}

}  // namespace
