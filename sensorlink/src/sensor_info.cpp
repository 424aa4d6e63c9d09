/*
 * Turns raw sensor configuration fields into display texts for two information lists, one for the
 * outputs and one for the sensor. The global configuration holds both outputs' hardware codes and
 * the charge-pump setting, and an output configuration holds its function and magnet. The info
 * part ties each read step to a field number, and each row to a list position, a title, a unit
 * kind, the step whose value it shows and the formatter that renders that value.
 */
#include "format_text.h"
#include "sensorlink/sensor_info.h"

#include <array>
#include <cstdio>

#include "sensorlink/field_catalogue.h"

namespace sensorlink {
namespace {

// Codes 1 to 4 are the known hardware types; any other code, 0 included, is Unknown.
HardwareType hardwareTypeOfCode(uint32_t code) {
    switch (code) {
        case 1: return HardwareType::NotFitted;
        case 2: return HardwareType::Current;
        case 3: return HardwareType::VoltageUnipolar;
        case 4: return HardwareType::VoltageBipolar;
        default: return HardwareType::Unknown;
    }
}

}  // namespace

HardwareConfiguration hardwareConfiguration(uint32_t globalConfiguration) {
    // Output 1's code sits in bits 16-19 and output 2's in bits 20-23. For example 0x00210000
    // gives output 1 not fitted and output 2 current.
    return {hardwareTypeOfCode((globalConfiguration >> 16) & 0xF), hardwareTypeOfCode((globalConfiguration >> 20) & 0xF)};
}

// Output 1 must be fitted, and output 2 must either be absent or match it.
bool isSensorHardware(const HardwareConfiguration& hardware) {
    return isFitted(hardware.output1) &&
           (hardware.output2 == HardwareType::NotFitted || hardware.output2 == hardware.output1);
}

int chargePumpText(uint32_t globalConfiguration) {
    // Bits 8-15 hold the stage setting. Any other value gives 0, which the row shows as an empty
    // cell.
    switch ((globalConfiguration >> 8) & 0xFF) {
        case 0x40: return sid::kOneStage;
        case 0x80: return sid::kThreeStages;
        case 0xC0: return sid::kSixStages;
        default: return 0;
    }
}

OutputConfigurationText outputConfigurationText(uint32_t configuration) {
    const uint32_t function = (configuration >> 8) & 0xFF;
    const uint32_t magnet = configuration & 0xFF;
    OutputConfigurationText t{};
    switch (function) {
        case 1: t.functionText = sid::kPosition; break;
        case 2: t.functionText = sid::kVelocityWithDirection; break;
        case 3: t.functionText = sid::kVelocityWithoutDirection; break;
        default: t.functionText = sid::kInactive; break;
    }
    // An inactive function shows no magnet, and an unlisted magnet code shows as unknown.
    if (function != 0)
        t.magnetText = magnet == 1 ? sid::kMagnet1 : magnet == 2 ? sid::kMagnet2 : sid::kUnknownMagnet;
    return t;
}

std::string formatSerialOrVersion(int32_t value) { return formatText("%d", value); }

std::string formatLength(int32_t millimetres, LengthUnit unit) {
    return formatText("%.01f", millimetresInUnit(millimetres, unit));
}

// The unsigned cast prints a negative value as its two's-complement bits. Four digits is only the
// minimum width.
std::string formatHex4(int32_t value) { return formatText("%04X", static_cast<unsigned>(value)); }

// The value is hundredths of m/s. Micrometres per inch divided by m/s gives microseconds per inch,
// printed together with the speed.
std::string formatGradient(int32_t hundredthsMps) {
    const double speed = hundredthsMps * 0.01;
    const double microsecondsPerInch = kMicrometresPerInch / speed;
    return formatText("%01.05f (%04.02f)", microsecondsPerInch, speed);
}

std::string formatOffset(int32_t micrometres, LengthUnit unit) {
    return formatText("%.03f", millimetresInUnit(micrometres * 0.001, unit));
}

namespace info {
namespace {

namespace f = sensorlink::field;

// Positions of the fields in the read order.
enum Step { kGlobal, kOutput1, kOutput2, kSerial, kFirmware, kLengthStep, kGradientStep, kCycleTimeStep, kOffsetStep };
// Indexed by Step; output 2's configuration uses output 1's field moved by kOutput2Offset.
constexpr std::array<uint8_t, kSteps> kStepFields = {
    f::kGlobalConfiguration, f::kConfiguration,   f::kConfiguration + f::kOutput2Offset,
    f::kSerialNumber,        f::kFirmwareVersion, f::kMeasuringLength,
    f::kScalingFactor,       f::kCycleTime,       f::kOffset};

// A string id's text; 0 is an empty cell.
std::string textOrEmpty(int id, const TextOfId& textOf) { return id != 0 ? textOf(id) : std::string(); }

std::string output1HardwareType(int32_t v, LengthUnit, const TextOfId& textOf) {
    return textOf(hardwareTypeText(hardwareConfiguration(static_cast<uint32_t>(v)).output1));
}
std::string output2HardwareType(int32_t v, LengthUnit, const TextOfId& textOf) {
    return textOf(hardwareTypeText(hardwareConfiguration(static_cast<uint32_t>(v)).output2));
}
std::string outputConfiguration(int32_t v, LengthUnit, const TextOfId& textOf) {
    const OutputConfigurationText t = outputConfigurationText(static_cast<uint32_t>(v));
    const std::string function = textOf(t.functionText);
    // A magnet text is added after " - " only when there is one.
    return t.magnetText != 0 ? function + " - " + textOf(t.magnetText) : function;
}
std::string chargePump(int32_t v, LengthUnit, const TextOfId& textOf) {
    return textOrEmpty(chargePumpText(static_cast<uint32_t>(v)), textOf);
}
std::string decimal(int32_t v, LengthUnit, const TextOfId&) { return formatSerialOrVersion(v); }
std::string hex4(int32_t v, LengthUnit, const TextOfId&) { return formatHex4(v); }
std::string gradient(int32_t v, LengthUnit, const TextOfId&) { return formatGradient(v); }
std::string length(int32_t v, LengthUnit unit, const TextOfId&) { return formatLength(v, unit); }
std::string offset(int32_t v, LengthUnit unit, const TextOfId&) { return formatOffset(v, unit); }

// Three rows format the global step and two the gradient step, so the same field is shown in more
// than one way: raw in hexadecimal, and as a gradient.
constexpr Row kRows[kOutputRows + kSensorRows] = {
    {List::Outputs, 0, sid::kOutput1HardwareType, UnitKind::None, kGlobal, output1HardwareType},
    {List::Outputs, 1, sid::kOutput1Configuration, UnitKind::None, kOutput1, outputConfiguration},
    {List::Outputs, 2, sid::kOutput2HardwareType, UnitKind::None, kGlobal, output2HardwareType},
    {List::Outputs, 3, sid::kOutput2Configuration, UnitKind::None, kOutput2, outputConfiguration},
    {List::Sensor, 0, sid::kSerialNumber, UnitKind::None, kSerial, decimal},
    {List::Sensor, 1, sid::kFirmwareVersion, UnitKind::None, kFirmware, decimal},
    {List::Sensor, 2, sid::kLength, UnitKind::Length, kLengthStep, length},
    {List::Sensor, 3, sid::kScalingFactor, UnitKind::Hexadecimal, kGradientStep, hex4},
    {List::Sensor, 4, sid::kGradient, UnitKind::Gradient, kGradientStep, gradient},
    {List::Sensor, 5, sid::kCycleTime, UnitKind::Hexadecimal, kCycleTimeStep, hex4},
    {List::Sensor, 6, sid::kOffset, UnitKind::Length, kOffsetStep, offset},
    {List::Sensor, 7, sid::kChargePumpStages, UnitKind::None, kGlobal, chargePump},
};

}  // namespace

// A step outside the table gives 0xFF.
uint8_t fieldOfStep(int step) { return step >= 0 && step < kSteps ? kStepFields[static_cast<std::size_t>(step)] : 0xFF; }

int unitText(UnitKind unit, LengthUnit lengthUnit) {
    switch (unit) {
        case UnitKind::Length: return lengthUnit == LengthUnit::Inches ? sid::kInches : sid::kMillimetres;
        case UnitKind::Hexadecimal: return sid::kHexadecimal;
        case UnitKind::Gradient: return sid::kGradientUnit;
        case UnitKind::None: break;
    }
    // UnitKind::None gives 0, meaning no unit text.
    return 0;
}

int titleText(List list) {
    return list == List::Outputs ? sid::kOutputConfigurationTitle : sid::kSensorConfigurationTitle;
}

std::span<const Row> rows() { return kRows; }

}  // namespace info

}  // namespace sensorlink
