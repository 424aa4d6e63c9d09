#pragma once
// The setup of one analog output, free of any window: the twelve fields read
// in order and what the user reads of them, the checks of the user's entries
// before "Apply Changes" with the message and the control that takes the
// focus, and the fields written in order (then stored and read back by a
// WriteAndStoreSequence). The output setup views of the field setup program and the
// tool's output command both run on it, so that they read, check and write
// alike.
//
// Units: setpoints are entered in mm (mm/s for the velocity functions) or in
// in (in/s); outputs in volts or milliamperes, as the output's hardware is.
// The sensor keeps setpoints in micrometres (0.1 mm/s for velocities) and
// outputs as fractions of the DAC range between C0 and C1 (the output, in mV
// or uA, at the DAC's lowest and highest count).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "language/string_ids.h"
#include "sensorlink/field_difference.h"
#include "sensorlink/field_write.h"
#include "sensorlink/sensor_info.h"

namespace sensorlink {

// String ids of the language table that the output setup shows.
namespace output_sid = language::text;

// Function codes (bits 8-15 of the configuration word) and magnet codes
// (bits 0-7), as the view's lists carry them.
enum OutputFunction : int { kInactive = 0, kPosition = 1, kVelocityWithDirection = 2, kVelocityWithoutDirection = 3 };
constexpr bool isVelocityFunction(std::optional<int> f) {
    return f == kVelocityWithDirection || f == kVelocityWithoutDirection;
}

// Steps of the read sequence; the write sequence runs through the steps that
// `isWrittenStep` names.
enum OutputStep : int {
    kStepHardware = 0,   // global configuration (shared by both outputs)
    kStepConfiguration,  // output configuration word
    kStepNull,           // null setpoint
    kStepSpan,           // span setpoint
    kStepScale,          // setpoint scale (not shown)
    kStepDacAtMin,       // C0
    kStepDacAtMax,       // C1
    kStepOutputAtNull,   // DAC offset
    kStepOutputAtSpan,   // DAC gain
    kStepErrorLow,
    kStepErrorHigh,
    kStepOtherError,
    kOutputSetupSteps
};
// The field of a step for output 1 or 2; 0xFF outside 0..11.
uint8_t outputSetupField(int output, int step);
bool isWrittenStep(int step);

// What the output's hardware gives: 2 voltage ("volts"), 3 current ("mA"),
// -1 not read yet.
enum class OutputKind : int { Unknown = -1, Voltage = 2, Current = 3 };
// A current output gives mA; every other type, an unknown code too, is taken
// as a voltage output.
constexpr OutputKind outputKindOf(HardwareType type) {
    return type == HardwareType::Current ? OutputKind::Current : OutputKind::Voltage;
}
struct OutputHardware {
    OutputKind kind = OutputKind::Unknown;
    bool present = true;             // false for an output not fitted
    bool otherOutputAbsent = false;  // output 1 only: output 2 is not fitted
};
// Output 1's or 2's hardware from the global configuration field.
OutputHardware outputHardware(uint32_t globalConfiguration, int output);
// 165 "volts", 166 "mA", or 0 for no unit.
int outputUnitText(OutputKind kind);

// The controls of the view that a check may hand the focus back to, and the
// seven edits in the order they are checked.
enum class SetupControl : int {
    Function, Magnet,
    Null, Span, ErrorHigh, ErrorLow, OtherError, OutputAtNull, OutputAtSpan,
};
constexpr int kSetupEdits = 7;
constexpr std::array<SetupControl, kSetupEdits> kEditsInCheckOrder = {
    SetupControl::Null,       SetupControl::Span,         SetupControl::ErrorHigh,   SetupControl::ErrorLow,
    SetupControl::OtherError, SetupControl::OutputAtNull, SetupControl::OutputAtSpan};
// Index of an edit in kEditsInCheckOrder.
constexpr int editIndex(SetupControl c) { return static_cast<int>(c) - static_cast<int>(SetupControl::Null); }

// What the null edit does under a function: free, or fixed and disabled.
enum class NullEntry { Free, MinusSpan, Zero };
// The texts that depend on the function (0xFF or nothing: the setpoint texts).
struct FunctionTexts {
    int outputAtNull;  // label of the output-at-null edit
    int outputAtSpan;
    int null;          // label of the null edit
    int span;
    NullEntry nullEntry;
};
FunctionTexts functionTexts(std::optional<int> function);
// 181 "mm/s" or 182 "in/s" for the velocity functions, else 149 "mm" or 150 "in".
int setpointUnitText(std::optional<int> function, LengthUnit unit);
// The null edit's text of a fixed null entry, from the span edit's text
// ("%01.03f" of minus the span, or of 0); nothing for a free null entry.
std::optional<std::string> fixedNullText(std::optional<int> function, const std::string& spanText);

// Field values to the user's units.
double setpointOfField(int32_t stored, std::optional<int> function, LengthUnit unit);
// Output (V or mA) of a DAC fraction field (offset and error outputs).
double outputOfDacFraction(int32_t fraction, int32_t c0, int32_t c1);
// Output at null in mV or uA, from the DAC offset; the gain adds to it.
double outputAtNullMilliOfOffset(int32_t offset, int32_t c0, int32_t c1);
double outputOfGain(int32_t gain, int32_t c0, int32_t c1, double outputAtNullMilli);
// A magnet position field (micrometres) in mm or in.
double magnetPositionOfField(int32_t micrometres, LengthUnit unit);
// How the edits show a number: "%.03f".
std::string formatEntry(double value);

// The output's calibration as read: C0, C1 and its kind.
struct OutputCalibration {
    int32_t c0 = 0;
    int32_t c1 = 0;
    OutputKind kind = OutputKind::Unknown;
};

// What a read shows, built up step by step as the fields arrive, and the
// values read.
struct OutputSetupReading {
    OutputHardware hardware;
    std::optional<int> function;  // nothing: the code has no item in the list
    std::optional<int> magnet;
    int32_t c0 = 0, c1 = 0;
    double outputAtNullMilli = 0;
    // The edits' texts, by editIndex; empty until their step is read.
    std::array<std::string, kSetupEdits> edits{};
    FieldValues read;  // each field as read
    OutputCalibration calibration() const { return {c0, c1, hardware.kind}; }
};
// Decodes the value of `step` into `reading`. Steps read later may depend on
// earlier ones (the function on the setpoints, C0 and C1 on the outputs).
void decodeOutputStep(int output, int step, int32_t value, LengthUnit unit, OutputSetupReading& reading);

// The user's entries as the view holds them: the selections and the edits'
// texts (numbers read whatever the locale; an empty text is a missing entry).
struct OutputSetupEntries {
    std::optional<int> function;
    std::optional<int> magnet;
    std::array<std::string, kSetupEdits> edits{};  // by editIndex
};

// Text of a string id in the language in use.
using TextLookup = std::function<std::string(int id)>;

// A check that failed: its text, shown with OK, and the control to focus.
// `stringId` is kUncalibratedOutput for the one text that is not in the
// string table.
constexpr int kUncalibratedOutput = -1;
struct SetupRefusal {
    int stringId;
    SetupControl focus;
    std::string text;
};
// A Yes/No question before the write; No stops and focuses `focusOnNo`.
struct SetupQuestion {
    int stringId;
    SetupControl focusOnNo;
    std::string text;
};

// Entries that passed the checks: setpoints in mm or mm/s, outputs in V or mA.
struct CheckedOutputSetup {
    OutputSetupEntries entries;  // as checked
    int function = kInactive;
    int magnet = 1;
    double null = 0, span = 0;
    double outputAtNull = 0, outputAtSpan = 0, errorLow = 0, errorHigh = 0, otherError = 0;
    std::vector<SetupQuestion> questions;  // to ask in this order
};

// Checks the entries of output 1 or 2 in the view's order. An output whose
// C1 equals C0 has never been calibrated: it is refused, pointing the user to
// the DAC calibration, before any output is converted.
std::variant<SetupRefusal, CheckedOutputSetup> checkOutputSetup(int output, const OutputSetupEntries& entries,
                                                               LengthUnit unit, const OutputCalibration& calibration,
                                                               const TextLookup& text);

// The writes of checked entries over the output's complete `reading`, in
// order: configuration, null, span, scale, DAC offset, DAC gain, the three
// error outputs; for output 1 with output 2 not fitted, output 2's null and
// span get the same values as output 1's. A field whose entries the user
// left as the reading showed them keeps its value read (see
// kept_read_values.h). The store of the user parameters follows them (a
// WriteAndStoreSequence). Values that do not fit 32 bits are held at the
// nearest end of the range.
std::vector<FieldWrite> outputWriteSequence(int output, const CheckedOutputSetup& checked,
                                            const OutputSetupReading& reading);

}  // namespace sensorlink
