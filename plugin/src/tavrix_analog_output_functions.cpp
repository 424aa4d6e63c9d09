/*
 * Defines five script functions for the analog sensor. Each is registered by name as a runtime
 * class derived from BaseTavrixAnalogFunction. isValid checks the argument count and each
 * argument's token type before the script runs. evaluate then reads the evaluated arguments,
 * scales them to integer units, computes one field value and stores it as the function's result. A
 * result that storeResult refuses or that exceeds full scale gives a warning and marks the test
 * status invalid. An unusable output configuration stops the test instead.
 */
#include "plugin/tavrix_analog_output_functions.h"

#include "c_format.h"
#include "plugin/brick_strings.h"
#include "plugin/output_code.h"

using plugin::cFormat;

// For a class name, this defines its runtime class record with BaseTavrixAnalogFunction as parent,
// a factory that allocates a new instance, and the accessor. It also defines a static registration
// object, so the class is registered during static initialisation before any script looks it up.
#define TAVRIX_ANALOG_FUNCTION_RECORD(Name)                                                                  \
    const RuntimeClass Name::class##Name{#Name, 0xFFFF, &Name::CreateObject,                                 \
                                         &BaseTavrixAnalogFunction::classBaseTavrixAnalogFunction};          \
    BaseObject* Name::CreateObject() { return new Name; }                                                    \
    const RuntimeClass* Name::GetRuntimeClass() const { return &class##Name; }                               \
    namespace {                                                                                              \
    const RuntimeClassRegistration registration##Name(&Name::class##Name);                                   \
    }

TAVRIX_ANALOG_FUNCTION_RECORD(TavrixAnalogOutputConfigurationFunction)
TAVRIX_ANALOG_FUNCTION_RECORD(TavrixAnalogErrorOutputFunction)
TAVRIX_ANALOG_FUNCTION_RECORD(TavrixAnalogDACOffsetFunction)
TAVRIX_ANALOG_FUNCTION_RECORD(TavrixAnalogDACGainFunction)
TAVRIX_ANALOG_FUNCTION_RECORD(TavrixAnalogOutputScalingFunction)

namespace {

// Outputs are given in mA or V and computed in thousandths.
constexpr double kOutputScale = 1000.0;
// Positions in millimetres are computed in micrometres, velocities in tenths.
constexpr double kPositionScale = 1000.0;
// Velocities in units per second become tenths, so 2.5 becomes 25.
constexpr double kVelocityScale = 10.0;
// Full scale of the 16-bit level fields, 2 to the 16th power. Errors, offsets and gains are
// expressed as a fraction of it.
constexpr double kFullScaleLevel = 65536.0;
constexpr double kScalingNumerator = 4294967296.0;  // 2 to the 32nd power
// Only a third argument of exactly 1 selects the velocity scale; 0, 2 or any other integer keeps
// the position scale.
constexpr long kVelocityFlagSet = 1;

}  // namespace

// --- TavrixAnalogOutputConfiguration(Channel, Output Desc, [FS Velocity]) ---

int TavrixAnalogOutputConfigurationFunction::isValid() {
    // The velocity is optional, so two or three arguments pass. Argument types are checked only
    // after the count is known to be in range.
    if (!checkArgumentCount(2, 3, cFormat("TavrixAnalogOutputConfiguration function must have %d or %d arguments", 2, 3)))
        return 0;
    if (!verifyValueToken(getArgument(0), plugin::kStringOutputConfigurationChannel, kTokenInteger, nullptr) ||
        !verifyValueToken(getArgument(1), plugin::kStringOutputConfigurationOutput, kTokenString, nullptr))
        return 0;
    if (getArgumentCount() == 3)
        return verifyValueToken(getArgument(2), plugin::kStringOutputConfigurationVelocity, kTokenDouble, nullptr);
    return 1;
}

TokenValue TavrixAnalogOutputConfigurationFunction::evaluate(int) {
    evaluateArguments();
    // With two arguments the velocity is 0.0, and outputConfigurationWord receives that value.
    const long channel = integerArgument(0);
    const std::string outputCode = textArgument(1);
    const double velocity = getArgumentCount() == 3 ? doubleArgument(2) : 0.0;
    // outputConfigurationWord yields no value when the channel or the code is rejected; the stored
    // word is its bit pattern as a double.
    if (const auto word = plugin::outputConfigurationWord(channel, outputCode, velocity)) {
        storeResult(static_cast<double>(*word));
        return getValue();
    }
    // Only outputs 1 and 2 exist; an output code that is fine otherwise is not
    // to blame for another channel.
    if (outputCode.size() >= 3 && channel != 0 && channel != 1)
        showError(cFormat("TavrixAnalogOutputConfiguration Function: Invalid output channel of %ld", channel));
    else
        showError(cFormat("TavrixAnalogOutputConfiguration Function: Invalid output specifier of '%s'",
                          outputCode.c_str()));
    // A configuration that cannot be encoded stops the test rather than just flagging the result.
    stopTest();
    return getValue();
}

// --- TavrixAnalogErrorOutput(Output At Max, Output At Min, Output) ---

int TavrixAnalogErrorOutputFunction::isValid() {
    if (!checkArgumentCount(3, 3, cFormat("TavrixAnalogErrorOutput function must have %d arguments", 3))) return 0;
    for (int i = 0; i < 3; ++i)
        if (!verifyValueToken(getArgument(i), plugin::kStringErrorOutputDoubles, kTokenDouble, nullptr)) return 0;
    return 1;
}

TokenValue TavrixAnalogErrorOutputFunction::evaluate(int) {
    evaluateArguments();
    // Values are scaled before subtraction, so 20 mA becomes 20000 and the ratio below works on
    // thousandths.
    const double atMax = doubleArgument(0) * kOutputScale;
    const double atMin = doubleArgument(1) * kOutputScale;
    const double output = doubleArgument(2) * kOutputScale;
    // Equal limits would divide by zero; the function then returns its previous value without
    // warning.
    if (atMax == atMin) return getValue();
    // Example: max 20, min 4, output 12 gives 65536 / 16000 * 8000 = 32768, half of full scale.
    const double level = kFullScaleLevel / (atMax - atMin) * (output - atMin);
    // Levels above 65536 are refused before storeResult is tried; any other level is kept only if
    // storeResult accepts the rounded value.
    if (level > kFullScaleLevel || !storeResult(roundToInteger(level))) {
        reportWarning(cFormat("TavrixAnalogErrorOutputFunction: Invalid Result (%f). Out Max = %f, Out Min = %f", level,
                              atMax, atMin));
        setTestStatus(plugin::kTestStatusInvalidResult);
    }
    return getValue();
}

// --- TavrixAnalogDACOffset(Output At Max, Output At Min, Start Output) ---

int TavrixAnalogDACOffsetFunction::isValid() {
    if (!checkArgumentCount(3, 3, cFormat("TavrixAnalogDACOffset function must have %d arguments", 3))) return 0;
    for (int i = 0; i < 3; ++i)
        if (!verifyValueToken(getArgument(i), plugin::kStringDacOffsetDoubles, kTokenDouble, nullptr)) return 0;
    return 1;
}

TokenValue TavrixAnalogDACOffsetFunction::evaluate(int) {
    evaluateArguments();
    const double atMax = doubleArgument(0) * kOutputScale;
    const double atMin = doubleArgument(1) * kOutputScale;
    const double start = doubleArgument(2) * kOutputScale;
    if (atMax == atMin) return getValue();
    // Example: max 20, min 0, start 4 gives 4000 / 20000 * 65536 = 13107.2, stored as 13107.
    const double level = (start - atMin) / (atMax - atMin) * kFullScaleLevel;
    if (level > kFullScaleLevel || !storeResult(roundToInteger(level))) {
        reportWarning(cFormat("TavrixAnalogDACOffsetFunction: Invalid Result (%f). Out Max = %f, Out Min = %f", level,
                              atMax, atMin));
        setTestStatus(plugin::kTestStatusInvalidResult);
    }
    return getValue();
}

// --- TavrixAnalogDACGain(Output At Max, Output At Min, Start Output, End Output) ---

int TavrixAnalogDACGainFunction::isValid() {
    if (!checkArgumentCount(4, 4, cFormat("TavrixAnalogDACGain function must have %d arguments", 4))) return 0;
    for (int i = 0; i < 4; ++i)
        if (!verifyValueToken(getArgument(i), plugin::kStringDacGainDoubles, kTokenDouble, nullptr)) return 0;
    return 1;
}

TokenValue TavrixAnalogDACGainFunction::evaluate(int) {
    evaluateArguments();
    const double atMax = doubleArgument(0) * kOutputScale;
    const double atMin = doubleArgument(1) * kOutputScale;
    const double start = doubleArgument(2) * kOutputScale;
    const double end = doubleArgument(3) * kOutputScale;
    if (atMax == atMin) return getValue();
    // Example: max 10, min 0, start 0, end 10 gives 10000 / 10000 * 65536 = 65536; a reversed span
    // gives a negative gain.
    const double gain = (end - start) / (atMax - atMin) * kFullScaleLevel;
    // Any gain that fits the field is taken as it is; one that does not
    // (output limits next to each other) is no value for the sensor.
    if (!storeResult(roundToInteger(gain))) {
        reportWarning(cFormat("TavrixAnalogDACGainFunction: Invalid Result (%f). Out Max = %f, Out Min = %f", gain,
                              atMax, atMin));
        setTestStatus(plugin::kTestStatusInvalidResult);
    }
    return getValue();
}

// --- TavrixAnalogOutputScaling(Start Pos, End Pos, [Velocity Flag]) ---

int TavrixAnalogOutputScalingFunction::isValid() {
    if (!checkArgumentCount(2, 3, cFormat("TavrixAnalogOutputScaling function must have %d or %d arguments", 2, 3)))
        return 0;
    for (int i = 0; i < 2; ++i)
        if (!verifyValueToken(getArgument(i), plugin::kStringOutputScalingDoubles, kTokenDouble, nullptr)) return 0;
    if (getArgumentCount() == 3)
        return verifyValueToken(getArgument(2), plugin::kStringVelocityFlagInteger, kTokenInteger, nullptr);
    return 1;
}

TokenValue TavrixAnalogOutputScalingFunction::evaluate(int) {
    evaluateArguments();
    // Only the third argument decides the unit. With two arguments both positions are taken as
    // millimetres.
    const long velocityFlag = getArgumentCount() == 3 ? integerArgument(2) : 0;
    const double scale = velocityFlag == kVelocityFlagSet ? kVelocityScale : kPositionScale;
    const double start = doubleArgument(0) * scale;
    const double end = doubleArgument(1) * scale;
    bool valid = true;
    // Example: 0 to 100 mm gives 100000 µm and 4294967296 / 100000 = 42949.67, stored as 42950.
    // Equal positions store nothing and leave valid true.
    if (start != end) valid = storeResult(roundToInteger(kScalingNumerator / (end - start)));
    if (!valid) {
        // A span under two units gives a scale beyond the 32-bit field.
        reportWarning(cFormat("TavrixAnalogOutputScalingFunction: Invalid Result (%.0f). Start = %f, Stop = %f, IsVel = %ld",
                              roundToInteger(kScalingNumerator / (end - start)), start, end, velocityFlag));
        setTestStatus(plugin::kTestStatusInvalidResult);
    } else if (getValue().asInteger() == 0) {
        reportWarning(cFormat("TavrixAnalogOutputScalingFunction: Invalid Result (%ld). Start = %f, Stop = %f, IsVel = %ld",
                              getValue().asInteger(), start, end, velocityFlag));
        setTestStatus(plugin::kTestStatusInvalidResult);
    }
    return getValue();
}
