// The English string table. Texts stand exactly as the program shows them;
// placeholders are filled by the code that uses a text.
#include <algorithm>
#include <functional>

#include "language/english_strings.h"

namespace language {
namespace {

constexpr EnglishString kTable[] = {
    // Sensor information: list headings and titles.
    {125, "Data Item"},
    {126, "Value"},
    {127, "Unit"},
    {128, "Output Configuration"},
    {129, "Sensor Configuration"},
    {130, "Output 1 Hardware Type"},
    {131, "Output 1 Configuration"},
    {132, "Output 2 Hardware Type"},
    {133, "Output 2 Configuration"},
    // Status line.
    {134, "Error reading field $%02X"},
    {135, "Communications Complete"},
    // Output hardware types.
    {136, "Current (20mA)"},
    {137, "Voltage, Unipolar (+10 VDC)"},
    {138, "Voltage, Bipolar (+/- 10 VDC)"},
    {139, "None"},
    // Output functions and magnets.
    {140, "Inactive"},
    {141, "Position"},
    {142, "Velocity With Direction"},
    {143, "Velocity Without Direction"},
    {144, "Magnet 1"},
    {145, "Magnet 2"},
    {146, "Unknown Magnet"},
    // Sensor rows and their units.
    {147, "Serial Number"},
    {148, "Firmware Version"},
    {149, "mm"},
    {150, "in"},
    {151, "Length"},
    {152, "Scaling Factor"},
    {153, "hexadecimal"},
    {154, "Gradient"},
    {155, "uS/in (m/s)"},
    {156, "Cycle Time"},
    {157, "Offset"},
    {158, "Charge Pump Stages"},
    // Charge pump stages.
    {159, "1 Stage"},
    {160, "3 Stages"},
    {161, "6 Stages"},
};

// Look-ups search the table by id: ids must be unique and ascending.
static_assert(std::ranges::adjacent_find(kTable, std::ranges::greater_equal{}, &EnglishString::id) ==
                  std::ranges::end(kTable),
              "keep the ids unique and in ascending order");

}  // namespace

std::span<const EnglishString> englishStringTable() { return kTable; }

}  // namespace language

const char* englishString(int id) {
    const auto table = language::englishStringTable();
    const auto found = std::ranges::lower_bound(table, id, {}, &language::EnglishString::id);
    return found != table.end() && found->id == id ? found->text : nullptr;
}
