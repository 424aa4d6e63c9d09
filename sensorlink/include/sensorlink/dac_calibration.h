#pragma once
// The calibration of the sensor's two DACs, free of any window: the hardware
// type of each output (DAC 2 only inactive or of DAC 1's type), the output
// each DAC delivers at its lowest and highest count (C0 and C1, which every
// output conversion rests on), the values that drive a DAC to one of its
// limits, and the writes of a manual calibration setup. The DAC calibration
// views run on it.
//
// C0 and C1 are kept in the sensor in mV or uA and shown in volts or mA.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "language/string_ids.h"
#include "sensorlink/field_write.h"
#include "sensorlink/output_setup.h"

namespace sensorlink {

// String ids of the language table that the DAC calibration shows.
namespace dac_sid = language::text;

// DAC 1's hardware types as its list carries them (the codes of the
// hardware configuration); DAC 2's list carries the same type in the upper
// nibble, or kDac2Inactive (output 2 not fitted).
constexpr int kDacCurrent = hardwareCode(HardwareType::Current);
constexpr int kDacVoltageUnipolar = hardwareCode(HardwareType::VoltageUnipolar);
constexpr int kDacVoltageBipolar = hardwareCode(HardwareType::VoltageBipolar);
constexpr int kDac2Inactive = hardwareCode(HardwareType::NotFitted) << 4;

// One entry of a hardware type list: its text and its item data.
struct DacTypeItem {
    int text;
    int data;
    bool operator==(const DacTypeItem&) const = default;
};
// DAC 1's list: current, voltage unipolar, voltage bipolar.
extern const std::array<DacTypeItem, 3> kDac1TypeItems;
// DAC 2's list under DAC 1's type: "Inactive", then DAC 1's type with its
// code in the upper nibble; only "Inactive" while DAC 1 has no type.
std::vector<DacTypeItem> dac2TypeItems(std::optional<int> dac1Type);
// DAC 2's selection after DAC 1's type changed: an inactive DAC 2 (or none)
// stays so, an active one follows DAC 1's type.
std::optional<int> dac2TypeAfterChange(std::optional<int> dac2Type, std::optional<int> dac1Type);
// Current for a current DAC 1, voltage otherwise (both DACs share the unit).
OutputKind dacOutputKind(std::optional<int> dac1Type);

// The read sequence: field of each step, 0xFF outside 0..4.
constexpr int kDacCalibrationSteps = 5;
uint8_t dacCalibrationField(int step);
// The values a complete read gave, by step: the hardware configuration, then
// the four points.
using DacCalibrationReading = std::array<int32_t, kDacCalibrationSteps>;

// The two types a hardware configuration word selects, as the one decoding
// of sensor_info.h reads it; a type without an item in its list (an unknown
// code, DAC 2 of another type than DAC 1: no sensor is built so) selects
// nothing.
struct DacTypes {
    std::optional<int> dac1;
    std::optional<int> dac2;
    bool operator==(const DacTypes&) const = default;
};
DacTypes dacTypesOfConfiguration(int32_t configuration);
// A calibration point field (mV or uA) as the edits show it, in V or mA.
std::string calibrationPointText(int32_t milli);

// The controls an entry check may hand the focus to; the four points in
// the order of their fields 0x06, 0x07, 0x12, 0x13.
enum class DacControl : int { Dac1Type, Dac2Type, Dac1AtMin, Dac1AtMax, Dac2AtMin, Dac2AtMax };
constexpr int kCalibrationPoints = 4;

// The user's entries: the two selections and the four points' texts.
struct DacCalibrationEntries {
    std::optional<int> dac1Type;
    std::optional<int> dac2Type;
    std::array<std::string, kCalibrationPoints> points{};
};
struct DacRefusal {
    int stringId;
    DacControl focus;
    bool operator==(const DacRefusal&) const = default;
};

// Checks the entries (every list chosen, every point entered; the numbers are
// not checked further) and gives the writes in order: the hardware
// configuration (both types in bits 16-23, the low 16 bits of the word read
// kept, bits 24-31 cleared), then the four points in mV or uA truncated
// toward zero. A field whose entries the user left as the `reading` showed
// them keeps its value read (see kept_read_values.h). The store of the user
// parameters follows them.
std::variant<DacRefusal, std::vector<FieldWrite>> dacCalibrationWrites(const DacCalibrationEntries& entries,
                                                                       const DacCalibrationReading& reading);

// The value of field 0x48 that drives DAC `dac` (1 or 2) to its lowest or
// highest count.
enum class DacLimit { Minimum, Maximum };
FieldWrite dacDriveWrite(int dac, DacLimit limit);

// A manual calibration setup of DAC `dac`: its output's error outputs to the
// ends of the DAC range and its offset and gain to 0. The store of the user
// parameters follows them.
std::vector<FieldWrite> manualCalibrationSetupWrites(int dac);

}  // namespace sensorlink
