/*
 * Builds, once, a table of every sensor field with its number, name, kind, value encoding and
 * backup-set flag, and answers lookups against it. Output settings are listed once and expanded
 * into a channel 1 and a channel 2 row. Single fields are then added and the whole table is sorted
 * by number. Lookups by name compare names reduced to lower-case letters and digits. The command
 * list and the backup set are separate tables, each built on first use.
 */
#include "sensorlink/field_catalogue.h"

#include <algorithm>
#include <cctype>

#include "format_text.h"

namespace sensorlink {
namespace {

using K = FieldKind;
using E = FieldEncoding;

std::vector<FieldInfo> buildCatalogue() {
    std::vector<FieldInfo> c;
    // One row per output setting carries both channel names, so each setting is written down only
    // once.
    struct OutputField {
        uint8_t number;
        const char* name1;
        const char* name2;
        E encoding;
    };
    static const OutputField outputFields[] = {
        {field::kStartPos, "Start Pos - Chan 1", "Start Pos - Chan 2", E::Setpoint},
        {field::kEndPos, "End Pos - Chan 1", "End Pos - Chan 2", E::Setpoint},
        {field::kScaling, "Scaling - Chan 1", "Scaling - Chan 2", E::SetpointScale},
        {field::kDacOffset, "DAC Offset - Chan 1", "DAC Offset - Chan 2", E::DacFraction},
        {field::kDacGain, "DAC Gain - Chan 1", "DAC Gain - Chan 2", E::DacFraction},
        {field::kDacOutputAtMin, "DAC Output At Min - Chan 1", "DAC Output At Min - Chan 2", E::DacMilliUnits},
        {field::kDacOutputAtMax, "DAC Output At Max - Chan 1", "DAC Output At Max - Chan 2", E::DacMilliUnits},
        {field::kErrorOutputLow, "Error Output Low - Chan 1", "Error Output Low - Chan 2", E::DacFraction},
        {field::kErrorOutputHigh, "Error Output High - Chan 1", "Error Output High - Chan 2", E::DacFraction},
        {field::kConfiguration, "Configuration - Chan 1", "Configuration - Chan 2", E::OutputConfiguration},
        {field::kErrorOutputGlobal, "Error Output Global - Chan 1", "Error Output Global - Chan 2", E::DacFraction},
    };
    // Channel 1 rows keep the listed number, and every output row is marked for the backup set.
    for (const auto& f : outputFields) c.push_back({f.number, f.name1, K::Parameter, f.encoding, true});
    // Channel 2 rows sit at the same number shifted by field::kOutput2Offset and share the channel
    // 1 row's kind and encoding.
    for (const auto& f : outputFields)
        c.push_back({static_cast<uint8_t>(f.number + field::kOutput2Offset), f.name2, K::Parameter, f.encoding, true});

    const FieldInfo rest[] = {
        {field::kSerialNumber, "Serial Number", K::Parameter, E::Decimal, false},
        {field::kMeasuringLength, "Measuring Length", K::Parameter, E::Millimetres, true},
        {field::kScalingFactor, "Scaling Factor", K::Parameter, E::GradientHundredthsMps, true},
        {field::kCycleTime, "Cycle Time", K::Parameter, E::CycleTimeHex, true},
        {field::kGlobalConfiguration, "Global Configuration", K::Parameter, E::GlobalConfiguration, true},
        {field::kOffset, "Offset", K::Parameter, E::Micrometres, true},
        {field::kProgrammingMode, "Programming Mode", K::Command, E::CommandCode, false},
        {field::kSecurityRelease, "Security Release", K::Command, E::CommandCode, false},
        {field::kSaveFactorySpace, "Save EEPROM to Factory Space", K::Command, E::CommandCode, false},
        {field::kReloadFactoryDefaults, "Reload Factory Defaults", K::Command, E::CommandCode, false},
        {field::kSaveUserSpace, "Save EEPROM to User Space", K::Command, E::CommandCode, false},
        {field::kFirmwareVersion, "Firmware Version", K::Parameter, E::Decimal, false},
        {field::kSetDac, "Set DAC", K::Command, E::CommandCode, false},
        {field::kMagnet1Position, "Magnet 1 Position", K::LiveReading, E::Micrometres, false},
        {field::kMagnet2Position, "Magnet 2 Position", K::LiveReading, E::Micrometres, false},
        {field::kEnterBootloader, "Enter Bootloader", K::Command, E::CommandCode, false},
    };
    c.insert(c.end(), std::begin(rest), std::end(rest));
    // After this sort, findField and backupFieldSet see the output rows and the single fields in
    // one ascending order.
    std::sort(c.begin(), c.end(), [](const FieldInfo& a, const FieldInfo& b) { return a.number < b.number; });
    return c;
}

// Keeps only letters and digits, lower-cased, so "Save EEPROM to User Space" and "save-eeprom to
// user space" both give "saveeepromtouserspace".
std::string nameKey(const std::string& name) {
    std::string key;
    for (char ch : name)
        if (std::isalnum(static_cast<unsigned char>(ch))) key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return key;
}

}  // namespace

const std::vector<FieldInfo>& fieldCatalogue() {
    // The table is built on the first call and kept for the program's life, so pointers returned
    // by findField and findFieldByName stay valid.
    static const std::vector<FieldInfo> catalogue = buildCatalogue();
    return catalogue;
}

// This is a linear scan: the first row with the number is returned, and an unknown number gives
// nullptr.
const FieldInfo* findField(uint8_t number) {
    for (const auto& f : fieldCatalogue())
        if (f.number == number) return &f;
    return nullptr;
}

std::string describeField(uint8_t number) {
    // The number is always shown as two upper-case hex digits, so 10 gives "0x0A"; " (name)" is
    // added only when the catalogue knows the number.
    const std::string hex = formatText("0x%02X", number);
    const FieldInfo* info = findField(number);
    return info ? hex + " (" + info->name + ")" : hex;
}

const FieldInfo* findFieldByName(const std::string& name) {
    const std::string key = nameKey(name);
    // A name with no letters or digits, such as "--", returns nullptr at once.
    if (key.empty()) return nullptr;
    for (const auto& f : fieldCatalogue())
        if (nameKey(f.name) == key) return &f;
    return nullptr;
}

const std::vector<CommandField>& commandFields() {
    // Each entry pairs a command field with a value and a further number; the reload and
    // user-space store entries carry 0 as their value.
    static const std::vector<CommandField> commands = {
        {field::kProgrammingMode, kProgrammingModeValue, 100},
        {field::kSecurityRelease, kSecurityReleaseCode, 250},
        {field::kSaveFactorySpace, kSecurityReleaseCode, 2000},
        {field::kReloadFactoryDefaults, 0, 2000},
        {field::kSaveUserSpace, 0, 2000},
        {field::kEnterBootloader, kSecurityReleaseCode, 250},
    };
    return commands;
}

// Returns a copy of the first matching entry, or nullopt when the number is not in the command
// table.
std::optional<CommandField> findCommandField(uint8_t number) {
    for (const auto& c : commandFields())
        if (c.number == number) return c;
    return std::nullopt;
}

const std::vector<uint8_t>& backupFieldSet() {
    // Collects the numbers of rows marked for backup once, in the catalogue's ascending order.
    static const std::vector<uint8_t> set = [] {
        std::vector<uint8_t> s;
        for (const auto& f : fieldCatalogue())
            if (f.inBackupSet) s.push_back(f.number);
        return s;
    }();
    return set;
}

}  // namespace sensorlink
