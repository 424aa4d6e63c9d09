/*
 * Converts one output's setup between the sensor's stored fields and the text entries a user
 * edits. decodeOutputStep takes each field value read, records it raw in the reading and fills the
 * matching entry text. checkOutputSetup parses and validates the entries, returning either a
 * refusal that names a control to focus or a checked setup that may carry questions for the user.
 * outputWriteSequence turns a checked setup into field writes, handing each one the value read
 * back for that field. Decoding needs the configuration before the setpoints, both DAC ends before
 * any output, and the output at null before the output at span.
 */
#include "sensorlink/output_setup.h"

#include <cmath>
#include <limits>

#include "devkit/platform_services.h"
#include "format_text.h"
#include "platform/text_format.h"
#include "sensorlink/dac_conversion.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/kept_read_values.h"

namespace sensorlink {
namespace {

namespace s = output_sid;

// The smallest span - null of a position output, and the velocity range, in
// mm and mm/s; the texts show them in inches (25 mm is 0.98425 in).
constexpr double kMinimumSetpointDifference = 25.0;
// The velocity span's upper bound: 400 in/s, held in mm/s like every setpoint the check compares.
constexpr double kMaximumVelocity = 400.0 * kMillimetresPerInch;

// Output 1's fields by step; output 2 adds kOutput2Offset to all but 0x1D.
namespace f = field;
// Indexed by step number and read only through outputSetupField, which guards the index.
constexpr uint8_t kStepFields[kOutputSetupSteps] = {
    f::kGlobalConfiguration, f::kConfiguration,   f::kStartPos,       f::kEndPos,
    f::kScaling,             f::kDacOutputAtMin,  f::kDacOutputAtMax, f::kDacOffset,
    f::kDacGain,             f::kErrorOutputLow,  f::kErrorOutputHigh, f::kErrorOutputGlobal};

// Truncation toward zero into a field value; values beyond 32 bits are held
// at the nearest end, since a conversion out of range has no defined result.
int32_t truncToField(double value) {
    // A NaN has no nearest end, so it becomes 0.
    if (std::isnan(value)) return 0;
    // Both bounds are exactly representable as doubles, so the comparisons are exact; for example
    // 3e9 gives INT32_MAX.
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    // In range, the cast drops the fraction toward zero: -2.7 gives -2 and 2.7 gives 2.
    return static_cast<int32_t>(value);
}

// Stored units per mm of a setpoint: micrometres, or 0.1 mm/s for velocities.
double storedPerMillimetre(std::optional<int> function) { return isVelocityFunction(function) ? 10.0 : 1000.0; }

// Codes 0 through kVelocityWithoutDirection are kept as the function; any higher code gives no
// function, so the list shows no selection.
std::optional<int> listedFunction(uint32_t code) {
    return code <= kVelocityWithoutDirection ? std::optional<int>(static_cast<int>(code)) : std::nullopt;
}
// Only magnets 1 and 2 are known; every other code leaves the magnet unselected.
std::optional<int> listedMagnet(uint32_t code) {
    return code == 1 || code == 2 ? std::optional<int>(static_cast<int>(code)) : std::nullopt;
}

// Edits are stored in the order of kEditsInCheckOrder, so edit index i names that control; i must
// be below its size.
SetupControl controlOfEditIndex(std::size_t index) { return kEditsInCheckOrder[index]; }

// The entries a written step's value rests on.
std::vector<SetupControl> entriesOfStep(int step) {
    using C = SetupControl;
    // Steps not listed give an empty list, so stepLeftAsRead finds them left as read.
    switch (step) {
        case kStepConfiguration: return {C::Function, C::Magnet};
        // The function decides whether a setpoint is a position or a velocity.
        case kStepNull: return {C::Null, C::Function};
        case kStepSpan: return {C::Span, C::Function};
        // The scale is computed from both stored setpoints, and their stored units depend on the
        // function.
        case kStepScale: return {C::Null, C::Span, C::Function};
        case kStepOutputAtNull: return {C::OutputAtNull};
        // The gain is the output at span relative to the output at null.
        case kStepOutputAtSpan: return {C::OutputAtNull, C::OutputAtSpan};
        case kStepErrorLow: return {C::ErrorLow};
        case kStepErrorHigh: return {C::ErrorHigh};
        case kStepOtherError: return {C::OtherError};
        default: return {};
    }
}

// Whether the user left every entry of `step` as `reading` showed it. A list
// the read left without selection is never left as it was: the user chose.
bool stepLeftAsRead(int step, const OutputSetupEntries& entries, const OutputSetupReading& reading) {
    // Function and magnet count as left only if the read gave a value and the entry still equals
    // it; edit texts are compared with sameEntry.
    for (const SetupControl c : entriesOfStep(step)) {
        const bool left = c == SetupControl::Function ? reading.function && entries.function == reading.function
                          : c == SetupControl::Magnet ? reading.magnet && entries.magnet == reading.magnet
                                                      : sameEntry(reading.edits[editIndex(c)], entries.edits[editIndex(c)]);
        if (!left) return false;
    }
    return true;
}

}  // namespace

// Returns 0xFF for a step outside the table. For output 2, every step except the hardware step
// moves by kOutput2Offset, so the shared global configuration keeps one field.
uint8_t outputSetupField(int output, int step) {
    if (step < 0 || step >= kOutputSetupSteps) return 0xFF;
    const uint8_t base = kStepFields[step];
    return output == 2 && step != kStepHardware ? static_cast<uint8_t>(base + f::kOutput2Offset) : base;
}

// The hardware step and the two DAC ends are read only so that other steps can be decoded; they
// are never written.
bool isWrittenStep(int step) {
    return step != kStepHardware && step != kStepDacAtMin && step != kStepDacAtMax && step >= 0 &&
           step < kOutputSetupSteps;
}

// otherOutputAbsent is set only for output 1, when output 2 is not fitted; outputWriteSequence
// then also writes output 2's setpoints.
OutputHardware outputHardware(uint32_t globalConfiguration, int output) {
    const HardwareConfiguration hardware = hardwareConfiguration(globalConfiguration);
    OutputHardware h;
    h.kind = outputKindOf(hardware.of(output));
    h.present = hardware.of(output) != HardwareType::NotFitted;
    h.otherOutputAbsent = output == 1 && hardware.output2 == HardwareType::NotFitted;
    return h;
}

// Any kind other than voltage or current gives 0, meaning no unit text.
int outputUnitText(OutputKind kind) {
    switch (kind) {
        case OutputKind::Voltage: return s::kVolts;
        case OutputKind::Current: return s::kMilliamperes;
        default: return 0;
    }
}

// Velocity with direction fixes null at minus span, velocity without direction fixes it at zero,
// and any other function, including none, leaves null free.
FunctionTexts functionTexts(std::optional<int> function) {
    if (function == kVelocityWithDirection)
        return {s::kOutputTowardsHead, s::kOutputTowardsTip, s::kVelocityTowardsHead, s::kVelocityTowardsTip,
                NullEntry::MinusSpan};
    if (function == kVelocityWithoutDirection)
        return {s::kOutputAtRest, s::kOutputAtMaximumVelocity, s::kRestVelocity, s::kMaximumVelocity, NullEntry::Zero};
    return {s::kOutputAtNull, s::kOutputAtSpan, s::kNullSetpoint, s::kSpanSetpoint, NullEntry::Free};
}

int setpointUnitText(std::optional<int> function, LengthUnit unit) {
    const bool inches = unit == LengthUnit::Inches;
    if (isVelocityFunction(function)) return inches ? s::kInPerSecond : s::kMmPerSecond;
    return inches ? s::kInches : s::kMillimetres;
}

// For example a span text of "12.5" gives "-12.500" when null is minus span. A free null gives
// nullopt, and the user's own entry stands.
std::optional<std::string> fixedNullText(std::optional<int> function, const std::string& spanText) {
    switch (functionTexts(function).nullEntry) {
        case NullEntry::MinusSpan: return formatText("%01.03f", Platform::intlAtof(spanText) * -1.0);
        case NullEntry::Zero: return formatText("%01.03f", 0.0);
        default: return std::nullopt;
    }
}

// A stored position is in micrometres and a stored velocity in 0.1 mm/s. A position of 25000 is 25
// mm, shown as 0.98425 in.
double setpointOfField(int32_t stored, std::optional<int> function, LengthUnit unit) {
    return millimetresInUnit(stored * (isVelocityFunction(function) ? 0.1 : 0.001), unit);
}

// dacCountsToOutput gives milli-units between the calibrated ends; the factor turns them into
// whole volts or milliamperes.
double outputOfDacFraction(int32_t fraction, int32_t c0, int32_t c1) {
    return dacCountsToOutput(c0, c1, fraction) * 0.001;
}

// Kept in milli-units because outputOfGain adds it to a milli-unit span.
double outputAtNullMilliOfOffset(int32_t offset, int32_t c0, int32_t c1) { return dacCountsToOutput(c0, c1, offset); }

// The gain is a 1/65536 fraction of the calibrated range above the output at null. For example c0
// 0, c1 10000, gain 32768 and null output 2000 give (5000 + 2000) * 0.001 = 7.000, the inverse of
// the gain written by outputWriteSequence.
double outputOfGain(int32_t gain, int32_t c0, int32_t c1, double outputAtNullMilli) {
    return ((static_cast<double>(c1) - c0) * gain / 65536.0 + outputAtNullMilli) * 0.001;
}

double magnetPositionOfField(int32_t micrometres, LengthUnit unit) {
    return millimetresInUnit(micrometres * 0.001, unit);
}

// Every decoded entry uses three decimals, and these texts are what stepLeftAsRead later compares
// the entries with.
std::string formatEntry(double value) { return formatText("%.03f", value); }

void decodeOutputStep(int output, int step, int32_t value, LengthUnit unit, OutputSetupReading& r) {
    const auto edit = [&r](SetupControl c) -> std::string& { return r.edits[editIndex(c)]; };
    r.read[outputSetupField(output, step)] = static_cast<uint32_t>(value);
    switch (step) {
        case kStepHardware: r.hardware = outputHardware(static_cast<uint32_t>(value), output); break;
        case kStepConfiguration:
            // Bits 8-15 hold the function and bits 0-7 the magnet, the layout outputWriteSequence
            // writes back.
            r.function = listedFunction((static_cast<uint32_t>(value) >> 8) & 0xFF);
            r.magnet = listedMagnet(static_cast<uint32_t>(value) & 0xFF);
            break;
        case kStepNull: edit(SetupControl::Null) = formatEntry(setpointOfField(value, r.function, unit)); break;
        case kStepSpan: edit(SetupControl::Span) = formatEntry(setpointOfField(value, r.function, unit)); break;
        case kStepDacAtMin: r.c0 = value; break;
        case kStepDacAtMax: r.c1 = value; break;
        case kStepOutputAtNull:
            // Uses the DAC ends decoded earlier; before they arrive, c0 and c1 hold whatever the
            // reading started with.
            r.outputAtNullMilli = outputAtNullMilliOfOffset(value, r.c0, r.c1);
            edit(SetupControl::OutputAtNull) = formatEntry(r.outputAtNullMilli * 0.001);
            break;
        case kStepOutputAtSpan:
            edit(SetupControl::OutputAtSpan) = formatEntry(outputOfGain(value, r.c0, r.c1, r.outputAtNullMilli));
            break;
        case kStepErrorLow: edit(SetupControl::ErrorLow) = formatEntry(outputOfDacFraction(value, r.c0, r.c1)); break;
        case kStepErrorHigh: edit(SetupControl::ErrorHigh) = formatEntry(outputOfDacFraction(value, r.c0, r.c1)); break;
        case kStepOtherError:
            edit(SetupControl::OtherError) = formatEntry(outputOfDacFraction(value, r.c0, r.c1));
            break;
        default: break;  // the scale is not shown
    }
}

// Checks run in a fixed order and the first failure is returned: missing entries, calibration,
// output ranges, then setpoints. Questions are gathered only once every check has passed.
std::variant<SetupRefusal, CheckedOutputSetup> checkOutputSetup(int output, const OutputSetupEntries& entries,
                                                               LengthUnit unit, const OutputCalibration& calibration,
                                                               const TextLookup& text) {
    const auto refuse = [&](int id, SetupControl focus, std::string message) {
        return SetupRefusal{id, focus, std::move(message)};
    };
    // Function and magnet are checked first, so an unselected list takes focus before any empty
    // edit.
    if (!entries.function) return refuse(s::kEntryRequired, SetupControl::Function, text(s::kEntryRequired));
    if (!entries.magnet) return refuse(s::kEntryRequired, SetupControl::Magnet, text(s::kEntryRequired));
    std::array<double, kSetupEdits> number{};
    // The first empty edit in check order is refused and takes focus; only when none is empty are
    // all the texts parsed.
    for (std::size_t i = 0; i < kEditsInCheckOrder.size(); ++i) {
        if (entries.edits[i].empty()) return refuse(s::kEntryRequired, controlOfEditIndex(i), text(s::kEntryRequired));
        number[i] = Platform::intlAtof(entries.edits[i]);
    }
    const auto value = [&number](SetupControl c) { return number[editIndex(c)]; };

    CheckedOutputSetup checked;
    checked.entries = entries;
    checked.function = *entries.function;
    checked.magnet = *entries.magnet;
    const bool inches = unit == LengthUnit::Inches;
    // Setpoints become mm, or mm/s for a velocity function. Outputs stay in the display unit.
    checked.null = millimetresOfEntry(value(SetupControl::Null), unit);
    checked.span = millimetresOfEntry(value(SetupControl::Span), unit);
    checked.outputAtNull = value(SetupControl::OutputAtNull);
    checked.outputAtSpan = value(SetupControl::OutputAtSpan);
    checked.errorLow = value(SetupControl::ErrorLow);
    checked.errorHigh = value(SetupControl::ErrorHigh);
    checked.otherError = value(SetupControl::OtherError);

    const std::string outputUnit = text(outputUnitText(calibration.kind));
    // The calibrated ends are held in milli-units, so for example c1 10000 gives 10.000.
    const double minimum = calibration.c0 * 0.001;
    const double maximum = calibration.c1 * 0.001;
    // With equal ends no output can be placed between them, and the range check would accept only
    // that single value.
    if (calibration.c1 == calibration.c0)
        return refuse(kUncalibratedOutput, SetupControl::OutputAtNull,
                      platform::formatTextOf("Output %d is not calibrated: it gives %01.03f %s at the lowest and at "
                                             "the highest DAC count alike, so no output level can be set. Calibrate "
                                             "its DAC first (Factory, DAC Calibration).",
                                             output, minimum, outputUnit));
    const std::pair<SetupControl, double> outputs[] = {
        {SetupControl::OutputAtNull, checked.outputAtNull}, {SetupControl::OutputAtSpan, checked.outputAtSpan},
        {SetupControl::ErrorLow, checked.errorLow},         {SetupControl::ErrorHigh, checked.errorHigh},
        {SetupControl::OtherError, checked.otherError}};
    // The negated test also refuses a NaN. If c1 were below c0, minimum would exceed maximum and
    // every output would be refused.
    for (const auto& [control, x] : outputs) {
        if (!(minimum <= x && x <= maximum))
            return refuse(s::kOutputOutOfRange, control,
                          platform::formatTextOf(text(s::kOutputOutOfRange), minimum, outputUnit, maximum, outputUnit));
    }
    if (!(checked.null < checked.span))
        return refuse(s::kSpanNotAboveNull, SetupControl::Null, text(s::kSpanNotAboveNull));
    // For example null 10 mm and span 30 mm differ by only 20 mm, so they are refused for a
    // position.
    if (checked.function == kPosition && !(checked.span - checked.null >= kMinimumSetpointDifference))
        return refuse(s::kSetpointsTooClose, SetupControl::Span,
                      platform::formatTextOf(text(s::kSetpointsTooClose),
                                             millimetresInUnit(kMinimumSetpointDifference, unit),
                                             text(inches ? s::kInches : s::kMillimetres)));
    // For a velocity only the span is bounded, from 25 up to 10160 mm/s, whatever null holds.
    if (isVelocityFunction(checked.function) &&
        !(kMinimumSetpointDifference <= checked.span && checked.span <= kMaximumVelocity)) {
        const std::string velocityUnit = text(inches ? s::kInPerSecond : s::kMmPerSecond);
        return refuse(s::kVelocityOutOfRange, SetupControl::Null,
                      platform::formatTextOf(text(s::kVelocityOutOfRange),
                                             millimetresInUnit(kMinimumSetpointDifference, unit), velocityUnit,
                                             millimetresInUnit(kMaximumVelocity, unit),
                                             velocityUnit));
    }
    // An other-error output that lies between the outputs at null and at span is a question to
    // confirm, not a refusal.
    if (checked.outputAtNull <= checked.otherError && checked.otherError <= checked.outputAtSpan)
        checked.questions.push_back({s::kOtherErrorInRange, SetupControl::OtherError,
                                     platform::formatTextOf(text(s::kOtherErrorInRange), checked.otherError, outputUnit,
                                                            checked.outputAtNull, outputUnit, checked.outputAtSpan,
                                                            outputUnit)});
    // Magnet 2 on output 1 is also a question, not a refusal.
    if (output == 1 && checked.magnet == 2)
        checked.questions.push_back({s::kMagnet2ForOutput1, SetupControl::Magnet, text(s::kMagnet2ForOutput1)});
    return checked;
}

std::vector<FieldWrite> outputWriteSequence(int output, const CheckedOutputSetup& c,
                                            const OutputSetupReading& reading) {
    const OutputCalibration calibration = reading.calibration();
    const double c0 = calibration.c0;
    const double range = static_cast<double>(calibration.c1) - calibration.c0;
    // Stored units per mm: for example a 10 mm position null is stored as 10000 micrometres.
    const double perMillimetre = storedPerMillimetre(c.function);
    const double nullStored = c.null * perMillimetre;
    const double spanStored = c.span * perMillimetre;
    const double outputAtNullMilli = c.outputAtNull * 1000;
    // An error level is stored as a 1/65536 fraction of the calibrated range above c0. With c0 0
    // and c1 10000, 5 V gives 65536 / 10000 * 5000 = 32768.
    const auto errorOutput = [&](double x) { return truncToField(65536 / range * (x * 1000 - c0)); };

    std::vector<FieldWrite> writes;
    // Each write passes keptOrEntered three things: the computed value, whether the step's entries
    // were left as read, and the raw value read for that field, if one was.
    const auto write = [&](int step, int32_t value) {
        const uint8_t field = outputSetupField(output, step);
        const auto read = reading.read.find(field);
        writes.push_back({field, keptOrEntered(value, stepLeftAsRead(step, c.entries, reading),
                                               read != reading.read.end()
                                                   ? std::optional(static_cast<int32_t>(read->second))
                                                   : std::nullopt)});
    };
    // The output number goes into bits 16 and up, above the function and magnet bytes that
    // decodeOutputStep reads.
    write(kStepConfiguration, (output << 16) | (c.function << 8) | c.magnet);
    write(kStepNull, truncToField(nullStored));
    write(kStepSpan, truncToField(spanStored));
    // The check has already made span above null, so the divisor is positive. Null 0 and span 100
    // mm store 0 and 100000, giving 4294967296 / 100000, truncated to 42949.
    write(kStepScale, truncToField(4294967296.0 / (spanStored - nullStored)));
    // The offset of the output at null from c0, as a 1/65536 fraction of the range.
    write(kStepOutputAtNull, truncToField((outputAtNullMilli - c0) / range * 65536));
    write(kStepOutputAtSpan, truncToField((c.outputAtSpan * 1000 - outputAtNullMilli) / range * 65536));
    write(kStepErrorLow, errorOutput(c.errorLow));
    write(kStepErrorHigh, errorOutput(c.errorHigh));
    write(kStepOtherError, errorOutput(c.otherError));
    if (output == 1 && reading.hardware.otherOutputAbsent) {
        // Output 2 without hardware follows output 1's setpoints.
        writes.push_back({outputSetupField(2, kStepNull), writes[1].value});
        writes.push_back({outputSetupField(2, kStepSpan), writes[2].value});
    }
    return writes;
}

}  // namespace sensorlink
