/*
 * Turns the values read step by step into two tables of labelled rows, then renders them as
 * aligned text. Each row of info::rows() goes into the outputs or sensor table according to its
 * list, formatted from the value at its step. Both tables share one column width, so their columns
 * line up.
 */
#include "sensor_info_table.h"

#include <algorithm>

#include "language_text.h"

namespace tavrix {
namespace {

using sensorlink::LengthUnit;
namespace info = sensorlink::info;
namespace sid = sensorlink::sid;

// Requires width >= s.size(); renderSensorInfo meets this because its widths are maxima over every
// row.
std::string padded(const std::string& s, std::size_t width) { return s + std::string(width - s.size(), ' '); }

}  // namespace

SensorInfoTables sensorInfoTables(const SensorInfoValues& v, LengthUnit unit) {
    const sensorlink::TextOfId textOf = languageText;
    SensorInfoTables t;
    for (const info::Row& row : info::rows()) {
        auto& rows = row.list == info::List::Outputs ? t.outputs : t.sensor;
        rows.push_back({languageText(row.label), row.format(v[static_cast<std::size_t>(row.step)], unit, textOf),
                        languageText(info::unitText(row.unit, unit))});
    }
    return t;
}

std::string renderSensorInfo(const SensorInfoTables& tables) {
    const InfoRow heading{languageText(sid::kDataItem), languageText(sid::kValue), languageText(sid::kUnit)};
    // The widths start from the headings so the headings fit, and one width covers both tables.
    std::size_t labelWidth = heading.label.size();
    std::size_t valueWidth = heading.value.size();
    for (const auto* rows : {&tables.outputs, &tables.sensor}) {
        for (const auto& row : *rows) {
            labelWidth = std::max(labelWidth, row.label.size());
            valueWidth = std::max(valueWidth, row.value.size());
        }
    }
    const auto line = [&](const InfoRow& row) {
        std::string s = "  " + padded(row.label, labelWidth) + "  " + padded(row.value, valueWidth) + "  " + row.unit;
        // Trailing padding is cut, so a row with an empty unit ends right after its value.
        s.erase(s.find_last_not_of(' ') + 1);
        return s + "\n";
    };
    std::string out;
    const std::pair<int, const std::vector<InfoRow>*> sections[] = {
        {info::titleText(info::List::Outputs), &tables.outputs}, {info::titleText(info::List::Sensor), &tables.sensor}};
    for (const auto& [title, rows] : sections) {
        // A blank line separates the sections; none precedes the first.
        if (!out.empty()) out += "\n";
        out += languageText(title) + "\n" + line(heading);
        for (const auto& row : *rows) out += line(row);
    }
    return out;
}

}  // namespace tavrix
