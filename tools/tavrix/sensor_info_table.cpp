/*
 * Turns the nine raw values of kSensorInfoFields into two labelled tables and renders them as
 * text. sensorInfoTables indexes the values through the Step positions, and decodes each value
 * with a sensorlink formatter or text lookup. Every label and unit comes from languageText.
 * renderSensorInfo takes the result, sizes the label and value columns over both tables and the
 * heading, and prints each table under its title.
 */
#include "sensor_info_table.h"

#include <algorithm>

#include "language_text.h"

namespace tavrix {
namespace {

using sensorlink::LengthUnit;

// Positions of the fields in kSensorInfoFields.
enum Step { kGlobal, kOutput1, kOutput2, kSerial, kFirmware, kLength, kGradient, kCycleTime, kOffset };

// String ids of the labels, titles and units.
enum TextId {
    // These are the ids handed to languageText. kOutputTitle and kSensorTitle head the two
    // sections, and the rest label rows, column headings and units.
    kDataItem = 125, kValue = 126, kUnit = 127, kOutputTitle = 128, kSensorTitle = 129,
    kOutput1Type = 130, kOutput1Configuration = 131, kOutput2Type = 132, kOutput2Configuration = 133,
    kSerialNumber = 147, kFirmwareVersion = 148, kMillimetres = 149, kInches = 150, kLengthLabel = 151,
    kScalingFactor = 152, kHexadecimal = 153, kGradientLabel = 154, kGradientUnit = 155,
    kCycleTimeLabel = 156, kOffsetLabel = 157, kChargePump = 158,
};

// The text of an id; 0 stands for an empty cell.
std::string outputConfiguration(int32_t value) {
    // The cell reads "function - magnet" when the configuration has a magnet text. Otherwise it
    // holds the function text alone.
    const auto t = sensorlink::outputConfigurationText(static_cast<uint32_t>(value));
    const std::string function = languageText(t.functionText);
    return t.magnetText != 0 ? function + " - " + languageText(t.magnetText) : function;
}

// width is never below s.size() here, because renderSensorInfo passes the largest size found in
// that column.
std::string padded(const std::string& s, std::size_t width) { return s + std::string(width - s.size(), ' '); }

}  // namespace

SensorInfoTables sensorInfoTables(const SensorInfoValues& v, LengthUnit unit) {
    // The value at kGlobal feeds three rows: both output hardware types and the charge pump.
    const auto global = static_cast<uint32_t>(v[kGlobal]);
    // One unit text serves both the length row and the offset row.
    const std::string lengthUnit = languageText(unit == LengthUnit::Inches ? kInches : kMillimetres);
    SensorInfoTables t;
    t.outputs = {
        {languageText(kOutput1Type), languageText(sensorlink::outputHardwareTypeText(global, 1)), ""},
        {languageText(kOutput1Configuration), outputConfiguration(v[kOutput1]), ""},
        {languageText(kOutput2Type), languageText(sensorlink::outputHardwareTypeText(global, 2)), ""},
        {languageText(kOutput2Configuration), outputConfiguration(v[kOutput2]), ""},
    };
    // The kGradient value fills two rows: once raw in hexadecimal and once decoded as a gradient.
    t.sensor = {
        {languageText(kSerialNumber), sensorlink::formatSerialOrVersion(v[kSerial]), ""},
        {languageText(kFirmwareVersion), sensorlink::formatSerialOrVersion(v[kFirmware]), ""},
        {languageText(kLengthLabel), sensorlink::formatLength(v[kLength], unit), lengthUnit},
        {languageText(kScalingFactor), sensorlink::formatHex4(v[kGradient]), languageText(kHexadecimal)},
        {languageText(kGradientLabel), sensorlink::formatGradient(v[kGradient]), languageText(kGradientUnit)},
        {languageText(kCycleTimeLabel), sensorlink::formatHex4(v[kCycleTime]), languageText(kHexadecimal)},
        {languageText(kOffsetLabel), sensorlink::formatOffset(v[kOffset], unit), lengthUnit},
        {languageText(kChargePump), languageText(sensorlink::chargePumpText(global)), ""},
    };
    return t;
}

std::string renderSensorInfo(const SensorInfoTables& tables) {
    // The heading counts toward the column widths, so the column titles always fit.
    const InfoRow heading{languageText(kDataItem), languageText(kValue), languageText(kUnit)};
    std::size_t labelWidth = heading.label.size();
    std::size_t valueWidth = heading.value.size();
    for (const auto* rows : {&tables.outputs, &tables.sensor}) {
        for (const auto& row : *rows) {
            labelWidth = std::max(labelWidth, row.label.size());
            valueWidth = std::max(valueWidth, row.value.size());
        }
    }
    // Example: a label "Ab" in a column 4 wide, a value "1" in a column 3 wide and no unit give "
    // Ab    1    ". Trimming the trailing spaces leaves "  Ab    1", so rows without a unit end at
    // their value.
    const auto line = [&](const InfoRow& row) {
        std::string s = "  " + padded(row.label, labelWidth) + "  " + padded(row.value, valueWidth) + "  " + row.unit;
        s.erase(s.find_last_not_of(' ') + 1);
        return s + "\n";
    };
    std::string out;
    const std::pair<int, const std::vector<InfoRow>*> sections[] = {{kOutputTitle, &tables.outputs},
                                                                   {kSensorTitle, &tables.sensor}};
    for (const auto& [title, rows] : sections) {
        // A blank line separates the two sections, with none before the first.
        if (!out.empty()) out += "\n";
        out += languageText(title) + "\n" + line(heading);
        for (const auto& row : *rows) out += line(row);
    }
    return out;
}

}  // namespace tavrix
