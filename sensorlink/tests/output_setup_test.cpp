// The setup of an analog output without a window: fields, conversions both
// ways, the checks of the entries with their texts and focus, and the writes.
#include "sensorlink/output_setup.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "language/english_strings.h"

using namespace sensorlink;

namespace {

// Maps a string id to its English text. An id with no text becomes the empty string, so
// expectations compare std::string values. The same function is passed to checkOutputSetup, which
// builds its refusal and question texts through it.
std::string english(int id) {
    const char* s = englishString(id);
    return s ? s : "";
}

// A valid form: position output, magnet 1, 50..500 mm, 0..10 V.
OutputSetupEntries validEntries() {
    // Each edit is placed through editIndex, so the order of the assignments does not matter. The
    // setpoints are 450 mm apart, above the 25 mm smallest difference. Other error at 10 V lies
    // outside the 0 to 9 V between the outputs at null and span. With magnet 1, the check cases
    // can start from these entries and change one thing.
    OutputSetupEntries e;
    e.function = kPosition;
    e.magnet = 1;
    e.edits[editIndex(SetupControl::Null)] = "50.000";
    e.edits[editIndex(SetupControl::Span)] = "500.000";
    e.edits[editIndex(SetupControl::ErrorHigh)] = "10.000";
    e.edits[editIndex(SetupControl::ErrorLow)] = "0.000";
    e.edits[editIndex(SetupControl::OtherError)] = "10.000";
    e.edits[editIndex(SetupControl::OutputAtNull)] = "0.000";
    e.edits[editIndex(SetupControl::OutputAtSpan)] = "9.000";
    return e;
}

// c0 and c1 are the output in milli-units (mV here, µA below) at DAC counts 0 and 65536. Every
// conversion case fits output = c0 + (c1 - c0) * count / 65536. For example, count 32768 on
// 0..10000 gives 5000 mV.
constexpr OutputCalibration kVolts0To10{0, 10000, OutputKind::Voltage};
constexpr OutputCalibration kCurrent4To20{4000, 20000, OutputKind::Current};

// A reading that holds only the calibration: no field read, so every write
// is what the entries give.
OutputSetupReading calibrationOnly(const OutputCalibration& calibration, bool otherOutputAbsent) {
    // otherOutputAbsent decides whether output 1's setpoints are also written to output 2's
    // fields, as the "output 2 absent" write case shows with its two extra writes.
    OutputSetupReading r;
    r.c0 = calibration.c0;
    r.c1 = calibration.c1;
    r.hardware.kind = calibration.kind;
    r.hardware.otherOutputAbsent = otherOutputAbsent;
    return r;
}

// A complete read of output `output` from the values of its twelve steps.
OutputSetupReading readOutput(int output, const std::array<int32_t, kOutputSetupSteps>& values, LengthUnit unit) {
    // Each call adds what one step's value gives to r. The write cases match the steps to their
    // fields: step 0 is the shared global value, 1 the configuration, 2 and 3 the setpoints, 4 the
    // scale, 5 and 6 the calibration points, 7 and 8 offset and gain, and 9 to 11 error low, error
    // high and other error.
    OutputSetupReading r;
    for (int step = 0; step < kOutputSetupSteps; ++step) decodeOutputStep(output, step, values[step], unit, r);
    return r;
}

// The entries as the view shows a reading.
OutputSetupEntries shownEntries(const OutputSetupReading& r) { return {r.function, r.magnet, r.edits}; }

// Spells out the entries for a failure message. A missing function or magnet shows as "-", and
// each edit is bracketed, so an empty edit shows as [].
std::string describe(const OutputSetupEntries& e) {
    std::string s = "function " + (e.function ? std::to_string(*e.function) : std::string("-")) + " magnet " +
                    (e.magnet ? std::to_string(*e.magnet) : std::string("-"));
    for (const auto& edit : e.edits) s += " [" + edit + "]";
    return s;
}

// Changes the form to a velocity output without direction, with the
// setpoint texts given.
std::function<void(OutputSetupEntries&)> velocity(const char* null, const char* span) {
    // The lambda keeps only the two pointers. Every caller passes string literals, which outlive
    // it.
    return [null, span](OutputSetupEntries& e) {
        e.function = kVelocityWithoutDirection;
        e.edits[editIndex(SetupControl::Null)] = null;
        e.edits[editIndex(SetupControl::Span)] = span;
    };
}

}  // namespace

TEST(OutputSetupFields, StepsNameOutputOnesFieldsAndOutputTwoAddsTwelveButToTheGlobalConfiguration) {
    // Step 0 names the same global field for both outputs. Every other step of output 2 is output
    // 1's field plus 0x0C, for example 0x0A to 0x16 and 0x0B to 0x17.
    const uint8_t output1[] = {0x1D, 0x0A, 0x01, 0x02, 0x03, 0x06, 0x07, 0x04, 0x05, 0x08, 0x09, 0x0B};
    const uint8_t output2[] = {0x1D, 0x16, 0x0D, 0x0E, 0x0F, 0x12, 0x13, 0x10, 0x11, 0x14, 0x15, 0x17};
    for (int step = 0; step < kOutputSetupSteps; ++step) {
        EXPECT_EQ(outputSetupField(1, step), output1[step]) << step;
        EXPECT_EQ(outputSetupField(2, step), output2[step]) << step;
    }
    // A step outside 0..11 gives 0xFF rather than any field.
    EXPECT_EQ(outputSetupField(1, -1), 0xFF);
    EXPECT_EQ(outputSetupField(2, 12), 0xFF);
    // The loop also tries -1 and 12, and neither counts as written. Steps 0, 5 and 6 (the global
    // value and the two calibration points) are never written either.
    std::vector<int> written;
    for (int step = -1; step <= kOutputSetupSteps; ++step)
        if (isWrittenStep(step)) written.push_back(step);
    EXPECT_EQ(written, (std::vector<int>{1, 2, 3, 4, 7, 8, 9, 10, 11}));
}

TEST(OutputSetupFields, HardwareCodesGiveTheOutputsKindAndPresence) {
    struct Case {
        uint32_t global;
        int output;
        OutputKind kind;
        bool present, otherAbsent;
    };
    const Case cases[] = {
        {0x00320000, 1, OutputKind::Current, true, false},  // code 2: 20 mA
        {0x00320000, 2, OutputKind::Voltage, true, false},  // code 3: 0..10 V
        {0x00440000, 1, OutputKind::Voltage, true, false},  // code 4: -10..10 V
        {0x00130000, 2, OutputKind::Voltage, false, false}, // output 2 not fitted; only output 1 asks
        {0x00130000, 1, OutputKind::Voltage, true, true},   // output 2 not fitted
        {0x00210000, 1, OutputKind::Voltage, false, false}, // output 1 not fitted
        {0x00000000, 1, OutputKind::Voltage, true, false},  // code 0: no type known, treated as voltage
    };
    // otherOutputAbsent is set only when output 1 asks and output 2 is not fitted. Output 2 asking
    // about itself while unfitted gives present false and otherAbsent false, and code 0 falls back
    // to a voltage kind.
    for (const auto& c : cases) {
        const OutputHardware h = outputHardware(c.global, c.output);
        EXPECT_EQ(h.kind, c.kind) << std::hex << c.global << " output " << c.output;
        EXPECT_EQ(h.present, c.present) << std::hex << c.global << " output " << c.output;
        EXPECT_EQ(h.otherOutputAbsent, c.otherAbsent) << std::hex << c.global << " output " << c.output;
    }
    // Only Voltage and Current have a unit text. Unknown gives id 0, which is compared as a number
    // rather than passed through english.
    EXPECT_EQ(english(outputUnitText(OutputKind::Voltage)), "volts");
    EXPECT_EQ(english(outputUnitText(OutputKind::Current)), "mA");
    EXPECT_EQ(outputUnitText(OutputKind::Unknown), 0);
}

TEST(OutputSetupTexts, TheFunctionChoosesLabelsUnitsAndTheNullEntry) {
    struct Case {
        std::optional<int> function;
        const char *outputAtNull, *outputAtSpan, *null, *span, *unitMm, *unitIn;
        std::optional<std::string> nullFromSpan;  // null edit from a span of "12.5"
    };
    // Inactive, position and an unset function share the setpoint labels, length units and an
    // editable null. Only the two velocity functions switch to velocity labels, per-second units
    // and a fixed null.
    const Case cases[] = {
        {kInactive, "Output at Null (Setpoint 1)", "Output at Span (Setpoint 2)", "Null (Sepoint 1)",
         "Span (Setpoint 2)", "mm", "in", std::nullopt},
        {kPosition, "Output at Null (Setpoint 1)", "Output at Span (Setpoint 2)", "Null (Sepoint 1)",
         "Span (Setpoint 2)", "mm", "in", std::nullopt},
        {kVelocityWithDirection, "Output At Maximum Velocity Towards Head", "Output At Maximum Velocity Towards Tip",
         "Maximum Velocity Towards Head", "Maximum Velocity Towards Tip", "mm/s", "in/s", "-12.500"},
        {kVelocityWithoutDirection, "Output At Rest", "Output At Maximum Velocity", "Rest Velocity",
         "Maximum Velocity", "mm/s", "in/s", "0.000"},
        {std::nullopt, "Output at Null (Setpoint 1)", "Output at Span (Setpoint 2)", "Null (Sepoint 1)",
         "Span (Setpoint 2)", "mm", "in", std::nullopt},
    };
    for (const auto& c : cases) {
        const int f = c.function.value_or(-1);
        const FunctionTexts t = functionTexts(c.function);
        EXPECT_EQ(english(t.outputAtNull), c.outputAtNull) << f;
        EXPECT_EQ(english(t.outputAtSpan), c.outputAtSpan) << f;
        EXPECT_EQ(english(t.null), c.null) << f;
        EXPECT_EQ(english(t.span), c.span) << f;
        EXPECT_EQ(english(setpointUnitText(c.function, LengthUnit::Millimetres)), c.unitMm) << f;
        EXPECT_EQ(english(setpointUnitText(c.function, LengthUnit::Inches)), c.unitIn) << f;
        // fixedNullText gives nullopt where the null stays editable. Otherwise it formats the
        // fixed null from the span text: velocity with direction negates the span (12.5 becomes
        // -12.500), and velocity without direction gives 0.000.
        EXPECT_EQ(fixedNullText(c.function, "12.5"), c.nullFromSpan) << f;
    }
    // An empty span reads as 0; its negation shows the sign, as the edit would.
    EXPECT_EQ(fixedNullText(kVelocityWithDirection, ""), "-0.000");
    // Negating -3 gives 3.000, so the null mirrors the span rather than always being negative.
    EXPECT_EQ(fixedNullText(kVelocityWithDirection, "-3"), "3.000");
}

TEST(OutputSetupConversions, SetpointFieldsShowInTheUsersUnit) {
    struct Case {
        int32_t stored;
        std::optional<int> function;
        LengthUnit unit;
        const char* shown;
    };
    const auto mm = LengthUnit::Millimetres, in = LengthUnit::Inches;
    // Inch cases divide the millimetre value by 25.4. 254000 µm is 250 mm or 10.000 in, and 254
    // velocity counts are 25.4 mm/s or 1.000 in/s. The two int32 extremes show that no overflow
    // occurs: INT32_MIN counts of 0.1 mm/s give -214748364.8 mm/s, still shown to three places.
    const Case cases[] = {
        {50000, kPosition, mm, "50.000"},           // micrometres
        {500000, kInactive, mm, "500.000"},
        {-1234, kPosition, mm, "-1.234"},
        {0, kPosition, mm, "0.000"},
        {101600, kVelocityWithoutDirection, mm, "10160.000"},  // 0.1 mm/s
        {-250, kVelocityWithDirection, mm, "-25.000"},
        {254000, kPosition, in, "10.000"},
        {254, kVelocityWithDirection, in, "1.000"},
        {50000, std::nullopt, mm, "50.000"},        // an unknown function reads as a position
        {INT32_MAX, kPosition, mm, "2147483.647"},
        {INT32_MIN, kVelocityWithDirection, mm, "-214748364.800"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatEntry(setpointOfField(c.stored, c.function, c.unit)), c.shown)
            << c.stored << " function " << c.function.value_or(-1);
    // Magnet position fields are micrometres whatever the function, so 250000 is 250.000 mm and
    // 25400 is 1.000 in.
    EXPECT_EQ(formatEntry(magnetPositionOfField(250000, mm)), "250.000");
    EXPECT_EQ(formatEntry(magnetPositionOfField(25400, in)), "1.000");
}

TEST(OutputSetupConversions, DacFieldsShowAsOutputsThroughTheCalibrationPoints) {
    struct Case {
        int32_t c0, c1, offset, gain, errorValue;
        const char *atNull, *atSpan, *error;
    };
    // outputAtNullMilliOfOffset returns milli-units, hence the 0.001 before formatting, while
    // outputOfGain takes that value and returns the output at span in whole units. With
    // 4000..20000 and offset 32768, the output at null is 4000 + 8000 = 12000 µA. On
    // -10000..10000, offset 32768 gives 0 mV and gain 16384 adds a quarter of 20000 mV, giving
    // 5.000 V.
    const Case cases[] = {
        {0, 10000, 0, 65536, 32768, "0.000", "10.000", "5.000"},
        {4000, 20000, 0, 65536, 65535, "4.000", "20.000", "20.000"},  // 19.99976 mA shows rounded
        {4000, 20000, 32768, 0, 0, "12.000", "12.000", "4.000"},
        {0, 10000, 65536, -65536, 16384, "10.000", "0.000", "2.500"},  // a falling output
        {-10000, 10000, 32768, 16384, 0, "0.000", "5.000", "-10.000"},
        {0, 10000, 70000, 0, -1, "10.681", "10.681", "-0.000"},  // beyond the range, shown as it is
    };
    for (const auto& c : cases) {
        const double atNullMilli = outputAtNullMilliOfOffset(c.offset, c.c0, c.c1);
        EXPECT_EQ(formatEntry(atNullMilli * 0.001), c.atNull) << c.c0 << ".." << c.c1 << " offset " << c.offset;
        // The gain is relative to the output at null. Gain 0 gives the same level at span, and
        // -65536 on 0..10000 runs from 10 V down to 0 V.
        EXPECT_EQ(formatEntry(outputOfGain(c.gain, c.c0, c.c1, atNullMilli)), c.atSpan) << "gain " << c.gain;
        EXPECT_EQ(formatEntry(outputOfDacFraction(c.errorValue, c.c0, c.c1)), c.error) << "error " << c.errorValue;
    }
}

TEST(OutputSetupConversions, AReadFillsTheEditsStepByStep) {
    // Output 2 of a sensor with a current output 2, velocity with direction.
    const int32_t values[kOutputSetupSteps] = {0x00200000, 0x00020202, -5000, 5000, 429496, 4000, 20000,
                                               32768,      32768,      0,     65536, 16384};
    // The steps are decoded in order, so c0 and c1 from steps 5 and 6 are known before the DAC
    // counts of steps 7 to 11 are turned into outputs. Offset 32768 gives 12 mA, and gain 32768
    // adds half of the 16 mA span, giving 20 mA at span.
    OutputSetupReading r;
    for (int step = 0; step < kOutputSetupSteps; ++step) decodeOutputStep(2, step, values[step], LengthUnit::Millimetres, r);
    EXPECT_EQ(r.hardware.kind, OutputKind::Current);
    EXPECT_EQ(r.function, kVelocityWithDirection);
    EXPECT_EQ(r.magnet, 2);
    EXPECT_EQ(r.c0, 4000);
    EXPECT_EQ(r.c1, 20000);
    // The edits run null, span, error high, error low, other error, output at null, output at
    // span. Setpoints -5000 and 5000 are 0.1 mm/s counts, shown as -500 and 500 mm/s. Error low 0,
    // error high 65536 and other error 16384 give 4, 20 and 8 mA.
    const std::array<std::string, kSetupEdits> expected = {"-500.000", "500.000", "20.000", "4.000",
                                                           "8.000",    "12.000",  "20.000"};
    EXPECT_EQ(r.edits, expected);

    // A configuration whose function or magnet has no list item leaves that optional empty instead
    // of choosing an item.
    OutputSetupReading unknown;
    decodeOutputStep(1, kStepConfiguration, 0x00010703, LengthUnit::Millimetres, unknown);
    EXPECT_FALSE(unknown.function.has_value()) << "function 7 has no item";
    EXPECT_FALSE(unknown.magnet.has_value()) << "magnet 3 has no item";
}

TEST(OutputSetupWrites, EntriesBecomeFieldValuesInTheWriteOrder) {
    struct Case {
        const char* name;
        int output;
        LengthUnit unit;
        OutputSetupEntries entries;
        OutputCalibration calibration;
        bool otherAbsent;
        std::vector<FieldWrite> writes;
    };
    // Output at span 10 V with offset 0 gives gain 65536. Other error 5 V is half of 0..10 V,
    // giving DAC count 32768.
    OutputSetupEntries position = validEntries();
    position.edits[editIndex(SetupControl::OutputAtSpan)] = "10.000";
    position.edits[editIndex(SetupControl::OtherError)] = "5.000";

    // 1.969 in and 19.685 in: x 25.4 first (50.0126 mm and, in binary,
    // just under 499.999 mm), then x 1000, truncated.
    OutputSetupEntries inches = position;
    inches.edits[editIndex(SetupControl::Null)] = "1.969";
    inches.edits[editIndex(SetupControl::Span)] = "19.685";

    // On 4..20 mA, 20 mA at null falling to 4 mA at span gives offset 65536 and gain -65536. 12 mA
    // of other error gives 32768, and the setpoints are written as 0.1 mm/s counts, -10000 and
    // 10000.
    OutputSetupEntries velocity;
    velocity.function = kVelocityWithDirection;
    velocity.magnet = 2;
    velocity.edits = {"-1000", "1000", "20", "4", "12", "20", "4"};  // a falling current output

    // Setpoints 1 µm apart make 2^32 / 1 too large for the scale field, so it is written as
    // INT32_MAX.
    OutputSetupEntries tiny;  // inactive output with 1 um between the setpoints
    tiny.function = kInactive;
    tiny.magnet = 1;
    tiny.edits = {"0", "0.001", "10", "0", "10", "0", "10"};

    // Each expected scale fits 2^32 over the setpoint difference in stored units, truncated. 2^32
    // / 450000 is 9544.4, and 2^32 / 20000 is 214748.4. Steps 0, 5 and 6 never appear. With
    // otherAbsent, output 1's setpoints follow as 0x0D and 0x0E at the end.
    const Case cases[] = {
        {"position, mm", 1, LengthUnit::Millimetres, position, kVolts0To10, false,
         {{0x0A, 0x00010101}, {0x01, 50000}, {0x02, 500000}, {0x03, 9544}, {0x04, 0}, {0x05, 65536},
          {0x08, 0}, {0x09, 65536}, {0x0B, 32768}}},
        {"position, in", 1, LengthUnit::Inches, inches, kVolts0To10, false,
         {{0x0A, 0x00010101}, {0x01, 50012}, {0x02, 499998}, {0x03, 9544}, {0x04, 0}, {0x05, 65536},
          {0x08, 0}, {0x09, 65536}, {0x0B, 32768}}},
        {"output 2 absent", 1, LengthUnit::Millimetres, position, kVolts0To10, true,
         {{0x0A, 0x00010101}, {0x01, 50000}, {0x02, 500000}, {0x03, 9544}, {0x04, 0}, {0x05, 65536},
          {0x08, 0}, {0x09, 65536}, {0x0B, 32768}, {0x0D, 50000}, {0x0E, 500000}}},
        {"velocity, output 2, current", 2, LengthUnit::Millimetres, velocity, kCurrent4To20, false,
         {{0x16, 0x00020202}, {0x0D, -10000}, {0x0E, 10000}, {0x0F, 214748}, {0x10, 65536}, {0x11, -65536},
          {0x14, 0}, {0x15, 65536}, {0x17, 32768}}},
        {"scale beyond 32 bits", 2, LengthUnit::Millimetres, tiny, kVolts0To10, true,
         {{0x16, 0x00020001}, {0x0D, 0}, {0x0E, 1}, {0x0F, INT32_MAX}, {0x10, 0}, {0x11, 65536},
          {0x14, 0}, {0x15, 65536}, {0x17, 65536}}},
    };
    for (const auto& c : cases) {
        // The entries must pass checkOutputSetup before a write sequence can be built. If they are
        // refused, the refusal text goes into the failure message.
        const auto checked = checkOutputSetup(c.output, c.entries, c.unit, c.calibration, english);
        ASSERT_TRUE(std::holds_alternative<CheckedOutputSetup>(checked))
            << c.name << ": " << std::get<SetupRefusal>(checked).text;
        const auto writes = outputWriteSequence(c.output, std::get<CheckedOutputSetup>(checked),
                                                calibrationOnly(c.calibration, c.otherAbsent));
        // Each write is compared by position, so the field order of the sequence is checked as
        // well as the values.
        ASSERT_EQ(writes.size(), c.writes.size()) << c.name;
        for (std::size_t i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(writes[i].field, c.writes[i].field) << c.name << " write " << i;
            EXPECT_EQ(writes[i].value, c.writes[i].value) << c.name << " field " << std::hex << int(writes[i].field);
        }
    }
}

// A field the user left as the read showed it is written with the exact
// value read, even where its text is that value rounded; a field whose
// entries the user changed is written as they give it.
TEST(OutputSetupWrites, FieldsTheUserLeftKeepTheirExactReadValues) {
    // Output 1, 4-20 mA over 0.001..999.999 mm, error high at the DAC's top
    // count 0xFFFF (shown as 20.000 mA, which is 0x10000), output 2 not fitted.
    const std::array<int32_t, kOutputSetupSteps> values = {0x00124000, 0x00010101, 1, 999999, 4294, 4000, 20000,
                                                           0,          65535,      0, 0xFFFF, 0};
    // The writes with every field as read; each case names the fields it
    // writes otherwise.
    const std::vector<FieldWrite> asRead = {{0x0A, 0x00010101}, {0x01, 1}, {0x02, 999999}, {0x03, 4294},
                                            {0x04, 0},          {0x05, 65535}, {0x08, 0}, {0x09, 0xFFFF},
                                            {0x0B, 0},          {0x0D, 1}, {0x0E, 999999}};
    struct Case {
        const char* name;
        LengthUnit unit;
        std::function<void(OutputSetupEntries&)> change;
        std::vector<FieldWrite> entered;
    };
    const auto edit = [](SetupControl c, const char* text) {
        return [c, text](OutputSetupEntries& e) { e.edits[editIndex(c)] = text; };
    };
    // Error high 0xFFFF shows as 20.000 mA, so "20" parses to the same number and counts as left.
    // "19.999" is encoded anew: 15.999 / 16 * 65536 is 65531.9, truncated to 65531. Error low 12
    // mA gives 8 / 16 of 65536, which is 32768.
    const Case cases[] = {
        {"nothing changed", LengthUnit::Millimetres, [](OutputSetupEntries&) {}, {}},
        {"error low changed", LengthUnit::Millimetres, edit(SetupControl::ErrorLow, "12"), {{0x08, 32768}}},
        {"the same number typed otherwise", LengthUnit::Millimetres, edit(SetupControl::ErrorHigh, "20"), {}},
        {"error high typed anew", LengthUnit::Millimetres, edit(SetupControl::ErrorHigh, "19.999"), {{0x09, 65531}}},
        // In inches 0.001 mm shows as 0.000 in and 999.999 mm as 39.370 in.
        {"setpoints shown in inches and left", LengthUnit::Inches, edit(SetupControl::OtherError, "4"), {}},
        // The scale rests on both setpoints, the gain on the output at null
        // too; output 2's setpoints follow output 1's as written.
        {"span changed in inches", LengthUnit::Inches, edit(SetupControl::Span, "20"),
         {{0x02, 508000}, {0x03, 8454}, {0x0E, 508000}}},
        {"output at null changed", LengthUnit::Millimetres, edit(SetupControl::OutputAtNull, "8"),
         {{0x04, 16384}, {0x05, 49152}}},
        {"magnet changed", LengthUnit::Millimetres, [](OutputSetupEntries& e) { e.magnet = 2; },
         {{0x0A, 0x00010102}}},
    };
    // In the span case, 20 in is 508000 µm. The scale uses the null's exact read value 1, not the
    // 0.000 in shown: 2^32 / 507999 is 8454.7. For output at null 8 mA, the offset is 4 / 16 of
    // 65536, 16384. The gain is recomputed against the 20.000 mA still shown at span: 12 / 16 of
    // 65536 is 49152.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh read, so no change carries over between cases. The reading
        // supplies both the calibration for the check and the exact values the unchanged fields
        // are written with.
        const OutputSetupReading reading = readOutput(1, values, c.unit);
        OutputSetupEntries entries = shownEntries(reading);
        c.change(entries);
        const auto checked = checkOutputSetup(1, entries, c.unit, reading.calibration(), english);
        ASSERT_TRUE(std::holds_alternative<CheckedOutputSetup>(checked)) << std::get<SetupRefusal>(checked).text;
        // The expected writes start from the values as read, and only the fields a case names are
        // overwritten, so the order and every other value stay as read.
        std::vector<FieldWrite> expected = asRead;
        for (const FieldWrite& w : c.entered)
            for (FieldWrite& e : expected)
                if (e.field == w.field) e.value = w.value;
        EXPECT_EQ(outputWriteSequence(1, std::get<CheckedOutputSetup>(checked), reading), expected);
    }
}

TEST(OutputSetupWrites, AConfigurationTheListsCouldNotShowIsWrittenAsChosen) {
    // Function 7 has no item: the user has to choose one, and it is written
    // although position gives the setpoints what the unlisted code gave.
    const std::array<int32_t, kOutputSetupSteps> values = {0x00224000, 0x00010701, 1000, 500000, 8607, 4000, 20000,
                                                           0,          65536,      0,    65536,  0};
    // Function 7 has no list item, so the form shows no function until the user sets one.
    const OutputSetupReading reading = readOutput(1, values, LengthUnit::Millimetres);
    ASSERT_FALSE(reading.function.has_value());
    OutputSetupEntries entries = shownEntries(reading);
    entries.function = kPosition;
    const auto checked = checkOutputSetup(1, entries, LengthUnit::Millimetres, reading.calibration(), english);
    ASSERT_TRUE(std::holds_alternative<CheckedOutputSetup>(checked)) << std::get<SetupRefusal>(checked).text;
    const auto writes = outputWriteSequence(1, std::get<CheckedOutputSetup>(checked), reading);
    // There are nine writes, one for each written step. The configuration comes first and carries
    // the chosen position function even though the setpoint values equal those read.
    ASSERT_EQ(writes.size(), 9u);
    EXPECT_EQ(writes[0], (FieldWrite{0x0A, 0x00010101}));
}

TEST(OutputSetupChecks, EachRuleRefusesWithItsTextAndFocus) {
    struct Case {
        const char* name;
        int output;
        LengthUnit unit;
        std::function<void(OutputSetupEntries&)> change;
        OutputCalibration calibration;
        int stringId;
        SetupControl focus;
        std::string text;
    };
    const std::string required = "An entry is required in all fields on the dialog!";
    const std::string voltRange = "All output values must be between 0.000 volts and 10.000 volts.";
    const auto edit = [](SetupControl c, const char* text) {
        return [c, text](OutputSetupEntries& e) { e.edits[editIndex(c)] = text; };
    };
    const auto mm = LengthUnit::Millimetres, in = LengthUnit::Inches;
    // Each case changes validEntries in one way. The order cases show which check comes first:
    // function before magnet, magnet before the edits, edits in array order (error low before
    // output at null), calibration before the output ranges, and outputs in the order null, span,
    // low, high, other.
    const Case cases[] = {
        {"no function", 1, mm, [](OutputSetupEntries& e) { e.function.reset(); e.magnet.reset(); }, kVolts0To10, 179,
         SetupControl::Function, required},
        {"no magnet", 1, mm, [](OutputSetupEntries& e) { e.magnet.reset(); e.edits = {}; }, kVolts0To10, 179,
         SetupControl::Magnet, required},
        {"no null", 1, mm, edit(SetupControl::Null, ""), kVolts0To10, 179, SetupControl::Null, required},
        {"no span", 1, mm, edit(SetupControl::Span, ""), kVolts0To10, 179, SetupControl::Span, required},
        {"no error high", 1, mm, edit(SetupControl::ErrorHigh, ""), kVolts0To10, 179, SetupControl::ErrorHigh, required},
        {"no error low", 1, mm, edit(SetupControl::ErrorLow, ""), kVolts0To10, 179, SetupControl::ErrorLow, required},
        {"no other error", 1, mm, edit(SetupControl::OtherError, ""), kVolts0To10, 179, SetupControl::OtherError,
         required},
        {"no output at null", 1, mm, edit(SetupControl::OutputAtNull, ""), kVolts0To10, 179,
         SetupControl::OutputAtNull, required},
        {"no output at span", 1, mm, edit(SetupControl::OutputAtSpan, ""), kVolts0To10, 179,
         SetupControl::OutputAtSpan, required},
        {"empty edits: the first in check order", 1, mm,
         [](OutputSetupEntries& e) { e.edits[editIndex(SetupControl::OutputAtNull)] = ""; e.edits[editIndex(SetupControl::ErrorLow)] = ""; },
         kVolts0To10, 179, SetupControl::ErrorLow, required},
        {"uncalibrated", 2, mm, [](OutputSetupEntries&) {}, OutputCalibration{5000, 5000, OutputKind::Voltage},
         kUncalibratedOutput, SetupControl::OutputAtNull,
         "Output 2 is not calibrated: it gives 5.000 volts at the lowest and at the highest DAC count alike, so no "
         "output level can be set. Calibrate its DAC first (Factory, DAC Calibration)."},
        {"output at null above the top", 1, mm, edit(SetupControl::OutputAtNull, "10.001"), kVolts0To10, 244,
         SetupControl::OutputAtNull, voltRange},
        {"output at span below the bottom", 1, mm, edit(SetupControl::OutputAtSpan, "-0.001"), kVolts0To10, 244,
         SetupControl::OutputAtSpan, voltRange},
        {"error low", 1, mm, edit(SetupControl::ErrorLow, "-1"), kVolts0To10, 244, SetupControl::ErrorLow, voltRange},
        {"error high", 1, mm, edit(SetupControl::ErrorHigh, "11"), kVolts0To10, 244, SetupControl::ErrorHigh,
         voltRange},
        {"other error", 1, mm, edit(SetupControl::OtherError, "10.5"), kVolts0To10, 244, SetupControl::OtherError,
         voltRange},
        {"outputs checked null, span, low, high, other", 1, mm,
         [](OutputSetupEntries& e) { e.edits[editIndex(SetupControl::ErrorHigh)] = "12"; e.edits[editIndex(SetupControl::OutputAtSpan)] = "12"; },
         kVolts0To10, 244, SetupControl::OutputAtSpan, voltRange},
        {"current output", 1, mm, edit(SetupControl::OutputAtNull, "3.999"), kCurrent4To20, 244,
         SetupControl::OutputAtNull, "All output values must be between 4.000 mA and 20.000 mA."},
        {"null equal to span", 1, mm, edit(SetupControl::Null, "500"), kVolts0To10, 173, SetupControl::Null,
         "The position entered for the Span (Setpoint 2) must be greater than the position entered for the Null "
         "(Setpoint 1)."},
        {"null above span", 2, mm, edit(SetupControl::Null, "501"), kVolts0To10, 173, SetupControl::Null,
         "The position entered for the Span (Setpoint 2) must be greater than the position entered for the Null "
         "(Setpoint 1)."},
        {"setpoints 24.9 mm apart", 1, mm, edit(SetupControl::Null, "475.1"), kVolts0To10, 253, SetupControl::Span,
         "The minimum difference between the null and span positions must be 25.0 mm."},
        {"setpoints 0.98 in apart", 1, in,
         [](OutputSetupEntries& e) { e.edits[editIndex(SetupControl::Null)] = "1"; e.edits[editIndex(SetupControl::Span)] = "1.98"; },
         kVolts0To10, 253, SetupControl::Span, "The minimum difference between the null and span positions must be 1.0 in."},
        {"velocity above 10160.0 mm/s", 1, mm, velocity("0.000", "10160.1"), kVolts0To10, 247, SetupControl::Null,
         "All velocity values must be in the valid range of 25.0 mm/s to 10160.0 mm/s."},
        {"velocity below 25.0 mm/s", 2, mm, velocity("0.000", "24.9"), kVolts0To10, 247, SetupControl::Null,
         "All velocity values must be in the valid range of 25.0 mm/s to 10160.0 mm/s."},
        {"velocity above 400 in/s", 2, in, velocity("0.000", "400.01"), kVolts0To10, 247, SetupControl::Null,
         "All velocity values must be in the valid range of 1.0 in/s to 400.0 in/s."},
    };
    // Every case must be refused. If one is accepted instead, describe puts the accepted entries
    // into the failure message.
    for (const auto& c : cases) {
        OutputSetupEntries entries = validEntries();
        c.change(entries);
        const auto checked = checkOutputSetup(c.output, entries, c.unit, c.calibration, english);
        ASSERT_TRUE(std::holds_alternative<SetupRefusal>(checked)) << c.name << ": " << describe(entries);
        const SetupRefusal& refusal = std::get<SetupRefusal>(checked);
        EXPECT_EQ(refusal.stringId, c.stringId) << c.name;
        EXPECT_EQ(refusal.focus, c.focus) << c.name;
        EXPECT_EQ(refusal.text, c.text) << c.name;
    }
}

TEST(OutputSetupChecks, EdgesThatPassAndTheTwoQuestions) {
    struct Case {
        const char* name;
        int output;
        LengthUnit unit;
        std::function<void(OutputSetupEntries&)> change;
        OutputCalibration calibration;
        std::vector<std::pair<int, SetupControl>> questions;  // string id, focus on No
    };
    const auto mm = LengthUnit::Millimetres, in = LengthUnit::Inches;
    // Other error 9 V equals output at span in validEntries, so it lies within the outputs and
    // brings question 246.
    const auto otherInside = [](OutputSetupEntries& e) { e.edits[editIndex(SetupControl::OtherError)] = "9.000"; };
    // Questions do not refuse; each is listed with the control to focus if the user answers No.
    // -25..0 mm is exactly the 25 mm minimum, the velocity limits of 25 and 10160 mm/s and 400
    // in/s are inclusive, and an inactive output skips the smallest-difference check. With output
    // at null 10 and output at span 0, other error 10 raises no question.
    const Case cases[] = {
        {"outputs at both ends", 1, mm,
         [](OutputSetupEntries& e) { e.edits[editIndex(SetupControl::OutputAtSpan)] = "10"; e.edits[editIndex(SetupControl::ErrorLow)] = "0"; },
         kVolts0To10, {{246, SetupControl::OtherError}}},  // other error 10 V = output at span
        {"setpoints exactly 25 mm apart", 1, mm,
         [](OutputSetupEntries& e) { e.edits[editIndex(SetupControl::Null)] = "-25"; e.edits[editIndex(SetupControl::Span)] = "0"; },
         kVolts0To10, {}},
        {"inactive: no smallest difference", 2, mm,
         [](OutputSetupEntries& e) { e.function = kInactive; e.edits[editIndex(SetupControl::Null)] = "499.999"; },
         kVolts0To10, {}},
        {"velocity 10160.0 mm/s", 1, mm, velocity("0", "10160.0"), kVolts0To10, {}},
        {"velocity 25.0 mm/s", 1, mm, velocity("0", "25"), kVolts0To10, {}},
        {"velocity 400 in/s", 1, in, velocity("0", "400"), kVolts0To10, {}},
        {"falling output, other error at the top", 1, mm,
         [](OutputSetupEntries& e) { e.edits[editIndex(SetupControl::OutputAtNull)] = "10"; e.edits[editIndex(SetupControl::OutputAtSpan)] = "0"; },
         kVolts0To10, {}},
        {"other error at output at span", 2, mm, otherInside, kVolts0To10, {{246, SetupControl::OtherError}}},
        {"magnet 2 on output 2", 2, mm, [](OutputSetupEntries& e) { e.magnet = 2; }, kVolts0To10, {}},
        {"magnet 2 on output 1", 1, mm, [](OutputSetupEntries& e) { e.magnet = 2; }, kVolts0To10,
         {{245, SetupControl::Magnet}}},
        {"both questions, in order", 1, mm,
         [&](OutputSetupEntries& e) { otherInside(e); e.magnet = 2; }, kVolts0To10,
         {{246, SetupControl::OtherError}, {245, SetupControl::Magnet}}},
    };
    for (const auto& c : cases) {
        OutputSetupEntries entries = validEntries();
        c.change(entries);
        const auto checked = checkOutputSetup(c.output, entries, c.unit, c.calibration, english);
        ASSERT_TRUE(std::holds_alternative<CheckedOutputSetup>(checked))
            << c.name << ": " << std::get<SetupRefusal>(checked).text;
        std::vector<std::pair<int, SetupControl>> asked;
        // The questions keep their order, so the other error question comes before the magnet
        // question.
        for (const auto& q : std::get<CheckedOutputSetup>(checked).questions) asked.emplace_back(q.stringId, q.focusOnNo);
        EXPECT_EQ(asked, c.questions) << c.name;
    }
}

TEST(OutputSetupChecks, QuestionsNameTheValuesInTheOutputsUnit) {
    OutputSetupEntries e = validEntries();
    e.magnet = 2;
    e.edits[editIndex(SetupControl::OutputAtNull)] = "4";
    e.edits[editIndex(SetupControl::OutputAtSpan)] = "20";
    e.edits[editIndex(SetupControl::ErrorLow)] = "4";
    e.edits[editIndex(SetupControl::ErrorHigh)] = "20";
    e.edits[editIndex(SetupControl::OtherError)] = "12.5";
    // On a 4..20 mA calibration the question texts give values in mA. Other error 12.5 lies
    // between the 4 and 20 mA outputs at null and span, and magnet 2 feeds output 1, so both
    // questions come.
    const auto checked = checkOutputSetup(1, e, LengthUnit::Millimetres, kCurrent4To20, english);
    ASSERT_TRUE(std::holds_alternative<CheckedOutputSetup>(checked));
    const auto& q = std::get<CheckedOutputSetup>(checked).questions;
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].text,
              "The output entered for the Other Error parameter (12.500 mA) is within the specified measuring range of "
              "4.000 mA to 20.000 mA. Are you sure this is the configuration you intended?");
    EXPECT_EQ(q[1].text,
              "Magnet 2 is selected as the source for output 1. Are you sure this is the configuration you intended "
              "to select?");
}
