#pragma once
// What a user reads of the sensor information fields, decoded once: string
// ids of the language table and formatted numbers. The views, the setup
// dialog and the command-line tool all show these. Below the decoder, the
// sensor information table itself (the fields read, in their order, and the
// rows they fill), which the field setup program's view and the tool's
// `info` command both render.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "language/string_ids.h"
#include "sensorlink/length_unit.h"

namespace sensorlink {

// String ids of the texts the decoder and the table choose (one table of
// names for the whole program).
namespace sid = language::text;

// The hardware configuration: bits 16-19 of the global configuration field
// name output 1's hardware, bits 20-23 output 2's. Decoded here once for the
// sensor information, the output setup, the DAC calibration (view, dialog and
// the tool's dac command).
enum class HardwareType : int {
    Unknown = 0,  // any code without a meaning (0, 5 to 15)
    NotFitted = 1,
    Current = 2,          // 4-20 mA
    VoltageUnipolar = 3,  // 0 to +10 V
    VoltageBipolar = 4,   // -10 to +10 V
};
// The fitted types, in the order the DAC calibration lists them.
inline constexpr HardwareType kFittedHardwareTypes[] = {HardwareType::Current, HardwareType::VoltageUnipolar,
                                                        HardwareType::VoltageBipolar};
constexpr bool isFitted(HardwareType type) {
    return type == HardwareType::Current || type == HardwareType::VoltageUnipolar ||
           type == HardwareType::VoltageBipolar;
}
// The code of a type in its nibble of the configuration word.
constexpr int hardwareCode(HardwareType type) { return static_cast<int>(type); }

struct HardwareConfiguration {
    HardwareType output1 = HardwareType::Unknown;
    HardwareType output2 = HardwareType::Unknown;
    HardwareType of(int output) const { return output == 2 ? output2 : output1; }
    bool operator==(const HardwareConfiguration&) const = default;
};
HardwareConfiguration hardwareConfiguration(uint32_t globalConfiguration);
// Whether a sensor can have this hardware: output 1 fitted, output 2 not
// fitted or of output 1's type (both outputs sit on one output board). The
// sensor information shows any word as it is; the DAC calibration offers
// only these.
bool isSensorHardware(const HardwareConfiguration& hardware);
// The text of a type: 136 "Current (20mA)", 137 "Voltage, Unipolar (+10
// VDC)", 138 "Voltage, Bipolar (+/- 10 VDC)", 139 "None" for an output not
// fitted or of an unknown code.
constexpr int hardwareTypeText(HardwareType type) {
    switch (type) {
        case HardwareType::Current: return sid::kCurrent20mA;
        case HardwareType::VoltageUnipolar: return sid::kVoltageUnipolar;
        case HardwareType::VoltageBipolar: return sid::kVoltageBipolar;
        case HardwareType::NotFitted:
        case HardwareType::Unknown: break;
    }
    return sid::kNone;
}
// Charge pump stages text id, or 0 for an empty cell.
int chargePumpText(uint32_t globalConfiguration);

struct OutputConfigurationText {
    int functionText;      // string id
    int magnetText;        // string id, 0 when the function is inactive (0)
};
OutputConfigurationText outputConfigurationText(uint32_t configuration);

std::string formatSerialOrVersion(int32_t value);              // "%d"
std::string formatLength(int32_t millimetres, LengthUnit unit);  // "%.01f"
std::string formatHex4(int32_t value);                           // "%04X"
// "%01.05f (%04.02f)": microseconds per inch, then wire speed in m/s.
std::string formatGradient(int32_t hundredthsMps);
std::string formatOffset(int32_t micrometres, LengthUnit unit);  // "%.03f"

// Looks up the text of a string id in the language in force.
using TextOfId = std::function<std::string(int)>;

// The sensor information table: nine fields read one after the other, shown
// in two lists of label, value and unit, the outputs' and the sensor's.
namespace info {

enum class List { Outputs, Sensor };
constexpr int kSteps = 9;
constexpr int kOutputRows = 4;
constexpr int kSensorRows = 8;

// The field read at a step (0x1D, 0x0A, 0x16, 0x19, 0x47, 0x1A, 0x1B, 0x1C,
// 0x1E); 0xFF outside 0..8.
uint8_t fieldOfStep(int step);

// What a row's unit cell shows.
enum class UnitKind { None, Length, Hexadecimal, Gradient };
// The string id of a unit cell's text, 0 for an empty cell.
int unitText(UnitKind unit, LengthUnit lengthUnit);
// The string id of a list's title.
int titleText(List list);

// The value cell's text of a row from the value its step read.
using Formatter = std::string (*)(int32_t value, LengthUnit unit, const TextOfId& textOf);

struct Row {
    List list;
    int row;        // in its list
    int label;      // string id
    UnitKind unit;
    int step;       // the read whose value the row shows
    Formatter format;
};
// Every row of both lists, the outputs' first, each list in its row order.
std::span<const Row> rows();

}  // namespace info

}  // namespace sensorlink
