// The communication segment run by the host's sequencing against the
// simulated sensor, and its value conversions.
#include "plugin/tavrix_analog_communication_test_segment.h"
#include "segment_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Segment = TavrixAnalogCommunicationTestSegment;

// Each case is traced through the static conversion alone, with no sensor. For example, field 0x01
// scales 12.3456 by 1000 to 12345.6, which is cut to 12345. Field 0x02 takes -0.0015 to -1.5, then
// to -1, because the cut goes toward zero and not toward minus infinity. Field 0x1B scales by 100,
// so 2.83 becomes 283. Results past 32 bits are held at INT32_MAX and INT32_MIN.
TEST(CommunicationWriteValue, VariableValuesScaleToTheFieldsUnitTruncatedTowardZero) {
    struct Case {
        int field;
        double v;
        // In these cases the flag changes the result only for fields 0x0D and 0x0E: 5.5 gives 55
        // with the flag set and 5500 with it clear.
        int out2PosAsVel;
        int32_t expected;
    };
    const Case cases[] = {
        {0x01, 12.3456, 0, 12345},        // millimetres to micrometres
        {0x02, -0.0015, 0, -1},           // toward zero, not down
        {0x06, 10.0, 0, 10000},           // output at min, V to mV
        {0x13, 20.5, 0, 20500},           // output 2 at max
        {0x0D, 5.5, 1, 55},               // output 2 start as a velocity
        {0x0D, 5.5, 0, 5500},
        {0x0E, 5.5, 1, 55},
        {0x1B, 2.83, 0, 283},             // scaling factor in hundredths
        {0x42, 12.0, 0, 0x5A455751},      // the factory save takes its code
        {0x1C, 2000.9, 0, 2000},          // any other field as it is
        {0x44, 0.0, 0, 0},
        {0x01, 1e12, 0, 2147483647},      // held to 32 bits
        {0x1C, -1e12, 0, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        // The trace prints the field in decimal, so field 0x1B shows as 27 in a failure.
        SCOPED_TRACE("field " + std::to_string(c.field) + " v " + std::to_string(c.v));
        EXPECT_EQ(Segment::writeValueFor(c.field, c.v, c.out2PosAsVel), c.expected);
    }
}

// Each test gets a sensor already brought online and one segment under test. It also gets two
// segments that always pass, which are put after it in the main list or in the post-test list.
class CommunicationSegmentTest : public SegmentFixture {
protected:
    void SetUp() override {
        SegmentFixture::SetUp();
        bringSensorOnline();
    }
    // Returns the segment so that a caller can chain setOut2PosAsVel or setAbortOnError. Settings
    // not given here keep whatever an earlier call left.
    Segment& configure(int field, int mode, const std::string& variable) {
        segment.setFieldNumber(field);
        segment.setMode(mode);
        segment.setVariableName(variable);
        return segment;
    }
    // Turns each segment's outcome, in run order, into its text, such as "next", "post-test" or
    // "not run". A test can then state the path the sequence took as a list of strings.
    std::vector<std::string> outcomes(const testkit::SequenceReport& report) const {
        std::vector<std::string> texts;
        for (const auto& s : report.segments) texts.push_back(testkit::outcomeText(s.outcome));
        return texts;
    }
    Segment segment;
    // Their outcomes show where control went after the segment under test: "not run" for after and
    // "next" for postTest mean an abort jumped to the post-test list.
    PassingSegment after, postTest;
};

TEST_F(CommunicationSegmentTest, AWriteSendsTheScaledValueReadsItBackAndGoesOn) {
    struct Case {
        int field;
        std::function<void()> variable;
        int out2PosAsVel;
        std::vector<uint8_t> setFrame;
        int32_t stored;
    };
    // Builds a setup step that registers a number variable "Value". The first case registers the
    // text "12.3456" instead, to show that a text variable is converted too.
    auto number = [](double v) { return [v] { VariableManager::instance()->addNumberVariable("Value", v, "Value"); }; };
    // The set frame carries the scaled value in four big-endian bytes after the field: 12345 is
    // 0x00003039, 55 is 0x00000037, 5500 is 0x0000157C and 283 is 0x0000011B.
    const std::vector<Case> cases = {
        {0x01, [] { VariableManager::instance()->addTextVariable("Value", "12.3456", "Value"); }, 0,
         {0x57, 0x01, 0x00, 0x00, 0x30, 0x39, 0x0D}, 12345},
        {0x0D, number(5.5), 1, {0x57, 0x0D, 0x00, 0x00, 0x00, 0x37, 0x0D}, 55},
        {0x0D, number(5.5), 0, {0x57, 0x0D, 0x00, 0x00, 0x15, 0x7C, 0x0D}, 5500},
        {0x1B, number(2.83), 0, {0x57, 0x1B, 0x00, 0x00, 0x01, 0x1B, 0x0D}, 283},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("field " + std::to_string(c.field));
        // The variable store is shared across cases, so it is reset here. Otherwise a case would
        // find the last case's "Value", which may even be of the other kind.
        VariableManager::instance()->reset();
        c.variable();
        // Clears the frames, so frames() holds only this case's traffic.
        model->clearFramesReceived();
        // Every case sets out2PosAsVel itself, because the segment is reused and would otherwise
        // keep the previous case's flag.
        configure(c.field, Segment::kModeWrite, "Value").setOut2PosAsVel(c.out2PosAsVel);

        const auto report = run({{"Write", &segment}});

        ASSERT_TRUE(report.valid) << report.invalidError;
        EXPECT_THAT(outcomes(report), ElementsAre("next"));
        const std::vector<uint8_t> getFrame = {0x52, static_cast<uint8_t>(c.field), 0x0D};
        // The frames are exactly one set and one read-back. A matching read-back means no retry
        // was sent.
        EXPECT_THAT(frames(), ElementsAre(c.setFrame, getFrame));
        EXPECT_EQ(model->field(static_cast<uint8_t>(c.field)), c.stored);
        EXPECT_THAT(warnings(), IsEmpty());
    }
}

// The display name uses the variable's description, "Cycle time", and not its name. The value 2000
// appears as eight hex digits, $000007D0. The first status text is empty.
TEST_F(CommunicationSegmentTest, TheWriteShowsItsStepsAndNamesTheFieldAndVariable) {
    VariableManager::instance()->addNumberVariable("CycleTime", 2000, "Cycle time");
    configure(0x1C, Segment::kModeWrite, "CycleTime");
    const auto report = run({{"Write", &segment}});
    ASSERT_TRUE(report.valid) << report.invalidError;
    EXPECT_EQ(report.segments[0].displayName, "Tavrix Analog Comm - Write - $1C - Cycle time");
    EXPECT_THAT(report.segments[0].statusTexts, ElementsAre("", "Gathering data...", "Writing field $1C = $000007D0",
                                                            "Reading field $1C", "Verifying data"));
}

// On field 0x42 the variable's 7.25 is ignored: the frame carries the fixed code from the
// conversion table. Only that one frame is heard, with no read-back request after it.
TEST_F(CommunicationSegmentTest, TheFactorySaveGetsItsCodeAndTheLongReplyTimeAndNoReadBack) {
    VariableManager::instance()->addNumberVariable("Anything", 7.25);
    configure(0x42, Segment::kModeWrite, "Anything");
    // The EEPROM save answers after 1.5 s: within the command's reply time,
    // long past the default one.
    simulator::FaultSettings slowSave;
    slowSave.replyDelayMs = 1500;
    // Only field 0x42 is delayed, so other traffic would still answer at once.
    slowSave.delayedFields = {0x42};
    model->setFaults(slowSave);

    const auto report = run({{"Save", &segment}});
    EXPECT_THAT(outcomes(report), ElementsAre("next"));
    const std::vector<uint8_t> save = {0x57, 0x42, 0x5A, 0x45, 0x57, 0x51, 0x0D};
    EXPECT_THAT(frames(), ElementsAre(save));
    EXPECT_EQ(wire.timeouts().readTotalConstant, 250u);
}

// Mode 0 reads. The stored 1234 becomes the text "00001234", which is the decimal number padded to
// eight digits. Only the request frame is sent.
TEST_F(CommunicationSegmentTest, AReadOfTheFirmwareVersionStoresEightDigitsOfText) {
    model->setStoredField(0x47, 1234);
    Variable* version = VariableManager::instance()->addTextVariable("Version", "");
    configure(0x47, 0, "Version");
    const auto report = run({{"Read", &segment}});
    EXPECT_THAT(outcomes(report), ElementsAre("next"));
    EXPECT_EQ(version->getStringValue(), "00001234");
    EXPECT_THAT(frames(), ElementsAre(std::vector<uint8_t>{0x52, 0x47, 0x0D}));
}

// Outside the firmware version field, the number read is stored as it is, with no scaling back.
TEST_F(CommunicationSegmentTest, AReadOfAnotherFieldStoresTheRawNumber) {
    model->setStoredField(0x1A, 1500);
    Variable* length = VariableManager::instance()->addNumberVariable("Length", 0);
    configure(0x1A, 0, "Length");
    run({{"Read", &segment}});
    EXPECT_EQ(length->getValue(), 1500.0);
}

// The simulator acknowledges each write but keeps 1000. The set frame is therefore heard four
// times before the mismatch is reported, showing both values in hex: 2000 is $000007D0 and 1000 is
// $000003E8.
TEST_F(CommunicationSegmentTest, AReadBackThatNeverMatchesIsWrittenFourTimesThenReported) {
    model->setStoredField(0x1C, 1000);
    simulator::FaultSettings keeping;
    keeping.keptFields = {0x1C};  // acknowledged, but the old value stays
    model->setFaults(keeping);
    VariableManager::instance()->addNumberVariable("CycleTime", 2000);
    configure(0x1C, Segment::kModeWrite, "CycleTime");

    const auto report = run({{"Write", &segment}, {"After", &after}}, {{"Post", &postTest}});

    const std::vector<uint8_t> set = {0x57, 0x1C, 0x00, 0x00, 0x07, 0xD0, 0x0D};
    const auto heard = frames();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), set), 4);
    EXPECT_THAT(warnings(), ElementsAre("Abort in TavrixAnalogCommunicationTestSegment : "
                                        "Error verifying data for field $1C: Wrote $000007D0, Read $000003E8"));
    // With the default abort-on-error the segment goes to the post-test list. After is skipped and
    // Post runs.
    EXPECT_THAT(outcomes(report), ElementsAre("post-test", "not run", "next"));  // abort on error by default
}

TEST_F(CommunicationSegmentTest, FailedRequestsAndMismatchesShareOneCountOfThree) {
    // The first two writes are refused, the third taken; then every read-back is refused.
    onStatusText = [&](const std::string& text) {
        const bool writing = text.rfind("Writing", 0) == 0;
        simulator::FaultSettings f;
        if (writing || text.rfind("Reading", 0) == 0) f.refusedFields = {0x1C};
        if (writing) f.refusalsLeft = 2;
        model->setFaults(f);
    };
    VariableManager::instance()->addNumberVariable("CycleTime", 2000);
    // Abort-on-error is off, so the failure ends the segment with "next" and After still runs.
    configure(0x1C, Segment::kModeWrite, "CycleTime").setAbortOnError(0);

    const auto report = run({{"Write", &segment}, {"After", &after}});

    const auto heard = frames();
    const std::vector<uint8_t> set = {0x57, 0x1C, 0x00, 0x00, 0x07, 0xD0, 0x0D};
    const std::vector<uint8_t> get = {0x52, 0x1C, 0x0D};
    // The five frames are three sets, of which the third is taken, and then two refused
    // read-backs. With the two refused writes that makes the four failures checked next.
    EXPECT_THAT(heard, ElementsAre(set, set, set, get, get));
    EXPECT_EQ(segment.failures(), 4);
    EXPECT_THAT(warnings(),
                ElementsAre("Abort in TavrixAnalogCommunicationTestSegment : Error writing field $1C, data = 000007D0"));
    EXPECT_EQ(testStatus(), 30.0);
    EXPECT_THAT(outcomes(report), ElementsAre("next", "next"));
}

// A refused read is sent four times in all before the read error is reported. The abort then goes
// to the post-test list.
TEST_F(CommunicationSegmentTest, AFailingReadEndsWithTheReadErrorText) {
    simulator::FaultSettings refusing;
    refusing.refusedFields = {0x47};
    model->setFaults(refusing);
    VariableManager::instance()->addTextVariable("Version", "");
    configure(0x47, 0, "Version");
    const auto report = run({{"Read", &segment}}, {{"Post", &postTest}});
    const auto heard = frames();
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_THAT(warnings(), ElementsAre("Abort in TavrixAnalogCommunicationTestSegment : Error reading field $47"));
    EXPECT_THAT(outcomes(report), ElementsAre("post-test", "next"));
}

// Each case fails the sequence check before anything runs. Field -1 is the value of a segment
// whose field was never set, and 300 is past the 0 to 255 range. The missing variable is named
// "Nowhere".
TEST_F(CommunicationSegmentTest, ChecksRefuseAMissingVariableAndAFieldNeverChosen) {
    VariableManager::instance()->addNumberVariable("CycleTime", 2000);
    struct Case {
        int field;
        const char* variable;
        const char* error;
    };
    const Case cases[] = {
        {0x1C, "Nowhere", "Can not find a variable"},
        {-1, "CycleTime", "No data field is chosen for this segment"},
        {300, "CycleTime", "Data field 300 is not a sensor field (0 to 255)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        configure(c.field, Segment::kModeWrite, c.variable);
        const auto report = run({{"Write", &segment}});
        EXPECT_FALSE(report.valid);
        EXPECT_EQ(report.invalidError, c.error);
    }
    // Because every case was refused at the check, nothing at all reached the wire.
    EXPECT_THAT(frames(), IsEmpty());
}

// A round trip of every setting through IniStorage. Reading empty storage gives the defaults:
// field -1, mode 1 (a write, as the display name shows) and abort-on-error on.
TEST_F(CommunicationSegmentTest, SettingsGoThroughTheConfigurationStorage) {
    configure(0x0D, 0, "Start2").setOut2PosAsVel(1);
    segment.setAbortOnError(0);
    IniStorage stored;
    segment.writeConfig(&stored);
    Segment restored;
    restored.readConfig(&stored);
    EXPECT_EQ(restored.fieldNumber(), 0x0D);
    EXPECT_EQ(restored.mode(), 0);
    EXPECT_EQ(restored.abortOnError(), 0);
    EXPECT_EQ(restored.out2PosAsVel(), 1);
    EXPECT_EQ(restored.variableName(), "Start2");
    Segment fresh;
    IniStorage empty;
    fresh.readConfig(&empty);
    EXPECT_EQ(fresh.fieldNumber(), -1);
    EXPECT_EQ(fresh.mode(), 1);
    EXPECT_EQ(fresh.abortOnError(), 1);
    // The unset field -1 is printed as a 32-bit hex number, $FFFFFFFF.
    EXPECT_EQ(fresh.getDisplayName(), "Tavrix Analog Comm - Write - $FFFFFFFF");
}

}  // namespace
