/*
 * The logic behind DAC calibration. It offers DAC 1's fitted types and the DAC 2 choices that
 * match them, derives the shown types from the configuration word, and turns the entries into
 * field writes. A reading holds the five fields in kReadFields order: the configuration first,
 * then the four calibration points. dacCalibrationWrites refuses when an entry is missing and
 * names that control. Otherwise it writes the configuration with the types in bits 16 to 23, then
 * the four points in milli units, keeping each read value the user left as shown.
 */
#include "sensorlink/dac_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "devkit/platform_services.h"
#include "format_text.h"
#include "sensorlink/factory_params.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/kept_read_values.h"

namespace sensorlink {
namespace {

namespace f = field;
namespace s = dac_sid;

// The order is shared with the reading: reading[i] holds kReadFields[i], and point i is reading[i
// + 1].
constexpr uint8_t kReadFields[kDacCalibrationSteps] = {f::kGlobalConfiguration, f::kDacOutputAtMin,
                                                       f::kDacOutputAtMax,
                                                       f::kDacOutputAtMin + f::kOutput2Offset,
                                                       f::kDacOutputAtMax + f::kOutput2Offset};

// DAC 2's code carries DAC 1's type in the upper nibble.
constexpr int dac2CodeOf(int dac1Type) { return dac1Type << 4; }

// mV or uA of a typed number of volts or mA, truncated toward zero as the
// decimal the text stands for; values beyond 32 bits are held at the nearest
// end.
int32_t milliOfEntry(const std::string& text) {
    // "1.2345" gives 1234.5 and then 1234; "-0.0007" gives -0.7 and then 0.
    return factory::truncToInt32(Platform::intlAtof(text) * 1000.0);
}

}  // namespace

// One item per entry of kFittedHardwareTypes, built at compile time.
constexpr std::array<DacTypeItem, 3> kDac1TypeItems = [] {
    std::array<DacTypeItem, 3> items{};
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = {hardwareTypeText(kFittedHardwareTypes[i]), hardwareCode(kFittedHardwareTypes[i])};
    return items;
}();

std::vector<DacTypeItem> dac2TypeItems(std::optional<int> dac1Type) {
    // Inactive always comes first; the only other item matches DAC 1's type, so an unset DAC 1
    // leaves Inactive alone.
    std::vector<DacTypeItem> items{{s::kInactive, kDac2Inactive}};
    for (const DacTypeItem& item : kDac1TypeItems)
        if (item.data == dac1Type) items.push_back({item.text, dac2CodeOf(item.data)});
    return items;
}

std::optional<int> dac2TypeAfterChange(std::optional<int> dac2Type, std::optional<int> dac1Type) {
    // An unset or inactive DAC 2 stays as it is.
    if (!dac2Type || *dac2Type == kDac2Inactive) return dac2Type;
    const std::vector<DacTypeItem> items = dac2TypeItems(dac1Type);
    // With no match for DAC 1's type, DAC 2 becomes unset and must be chosen again; otherwise it
    // follows DAC 1's new type.
    if (items.size() < 2) return std::nullopt;
    return items[1].data;
}

OutputKind dacOutputKind(std::optional<int> dac1Type) {
    return outputKindOf(dac1Type ? static_cast<HardwareType>(*dac1Type) : HardwareType::Unknown);
}

uint8_t dacCalibrationField(int step) {
    // 0xFF for a step outside the calibration steps.
    return step >= 0 && step < kDacCalibrationSteps ? kReadFields[step] : 0xFF;
}

DacTypes dacTypesOfConfiguration(int32_t configuration) {
    const HardwareConfiguration hardware = hardwareConfiguration(static_cast<uint32_t>(configuration));
    DacTypes types;
    if (isFitted(hardware.output1)) types.dac1 = hardwareCode(hardware.output1);
    // DAC 2 is inactive when its output is not fitted, and gets the paired code only when it
    // matches output 1. Any other pairing leaves it unset.
    if (hardware.output2 == HardwareType::NotFitted)
        types.dac2 = kDac2Inactive;
    else if (types.dac1 && hardware.output2 == hardware.output1)
        types.dac2 = dac2CodeOf(*types.dac1);
    return types;
}

// Three decimals: 4000 gives "4.000" and -1500 gives "-1.500".
std::string calibrationPointText(int32_t milli) { return formatText("%01.03f", milli * 0.001); }

std::variant<DacRefusal, std::vector<FieldWrite>> dacCalibrationWrites(const DacCalibrationEntries& entries,
                                                                       const DacCalibrationReading& reading) {
    if (!entries.dac1Type) return DacRefusal{s::kEntryRequired, DacControl::Dac1Type};
    if (!entries.dac2Type) return DacRefusal{s::kEntryRequired, DacControl::Dac2Type};
    constexpr DacControl kPointControls[kCalibrationPoints] = {DacControl::Dac1AtMin, DacControl::Dac1AtMax,
                                                               DacControl::Dac2AtMin, DacControl::Dac2AtMax};
    for (int i = 0; i < kCalibrationPoints; ++i)
        if (entries.points[i].empty()) return DacRefusal{s::kEntryRequired, kPointControls[i]};

    const int32_t configuration = reading[0];
    // A field the user left as the reading showed it keeps its value read;
    // lists the read left without selection were chosen by the user.
    const DacTypes shownTypes = dacTypesOfConfiguration(configuration);
    // The types count as left only when the reading showed both and the user kept both.
    const bool typesLeft = shownTypes.dac1 && shownTypes.dac2 && entries.dac1Type == shownTypes.dac1 &&
                           entries.dac2Type == shownTypes.dac2;
    // DAC 2's code already carries DAC 1's type in its upper nibble, so a DAC 1 code of 2 with its
    // DAC 2 code 0x20 gives 0x22.
    const uint32_t types = static_cast<uint32_t>(*entries.dac1Type | *entries.dac2Type) & 0xFF;
    // Configuration 0x12345678 with types 0x22 gives 0x00225678: the low 16 bits are kept and bits
    // 24 to 31 are cleared.
    const uint32_t word = (types << 16) | (static_cast<uint32_t>(configuration) & 0xFFFF);
    std::vector<FieldWrite> writes{
        {f::kGlobalConfiguration, keptOrEntered(static_cast<int32_t>(word), typesLeft, configuration)}};
    for (std::size_t i = 0; i < entries.points.size(); ++i) {
        const int32_t read = reading[i + 1];
        // An entry counts as left when it matches the text the reading would show; read 4000 shows
        // "4.000".
        const bool left = sameEntry(calibrationPointText(read), entries.points[i]);
        writes.push_back({kReadFields[i + 1], keptOrEntered(milliOfEntry(entries.points[i]), left, read)});
    }
    return writes;
}

FieldWrite dacDriveWrite(int dac, DacLimit limit) {
    const uint32_t count = limit == DacLimit::Maximum ? 0xFFFF : 0;
    // DAC 2 at Maximum gives 0x0002FFFF: the DAC number in the upper half and the count in the
    // lower half.
    return {f::kSetDac, static_cast<int32_t>((static_cast<uint32_t>(dac) << 16) | count)};
}

std::vector<FieldWrite> manualCalibrationSetupWrites(int dac) {
    // DAC 2's fields lie kOutput2Offset above DAC 1's. The writes set the error outputs to span 0
    // to 65535 and zero the offset and the gain.
    const uint8_t offset = dac == 2 ? f::kOutput2Offset : 0;
    return {{static_cast<uint8_t>(f::kErrorOutputLow + offset), 0},
            {static_cast<uint8_t>(f::kErrorOutputHigh + offset), 65535},
            {static_cast<uint8_t>(f::kDacOffset + offset), 0},
            {static_cast<uint8_t>(f::kDacGain + offset), 0}};
}

}  // namespace sensorlink
