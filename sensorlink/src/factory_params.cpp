/*
 * Turns the sensor's six factory field values into eight editable rows and turns the rows back
 * into values. decode fills the rows for one step from a read value, records that value and
 * snapshots the rows as shown. Edits arrive through endTextEdit, choose, or enter, which first
 * checks command-line text and returns an error message instead of storing it. valueToWrite
 * rebuilds a step's value from its rows and uses rowLeftAsRead to tell keptOrEntered whether those
 * rows still match the snapshot. The global configuration step spans three rows (charge pump,
 * VWindow, filter) packed into one word, whose upper half is carried over from the read word.
 */
#include "sensorlink/factory_params.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <utility>

#include "devkit/platform_services.h"
#include "format_text.h"
#include "sensorlink/echoed_argument.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/kept_read_values.h"

namespace sensorlink::factory {
namespace {

// Microseconds per inch times metres per second.
constexpr double kGradientProduct = kMicrometresPerInch;
// Bits 0-5 of the global configuration hold the VWindow number itself, bits
// 6-7 the filter, bits 8-15 the charge pump; the upper half is the hardware's.
constexpr uint32_t kVWindowBits = 0x3F;
constexpr uint32_t kFilterBits = 0xC0;
constexpr uint32_t kHardwareBits = 0xFFFF0000;
// The largest number kVWindowBits can hold; endTextEdit clamps to it and enter refuses anything
// above it.
constexpr int32_t kLargestVWindow = 63;

namespace f = sensorlink::field;
// The field for each step, indexed by step 0 to 5: decode, valueOfRows and valueToWrite use the
// same numbering, and fieldOfStep answers 0xFF outside it.
constexpr uint8_t kStepFields[kSteps] = {f::kSerialNumber, f::kMeasuringLength, f::kCycleTime,
                                         f::kScalingFactor, f::kOffset, f::kGlobalConfiguration};

struct RowInfo {
    int label;
    Editor editor;
};
// Looked up by row number in labelText and editorOf, which answer 0 and EditBox for a row out of
// range.
constexpr RowInfo kRows[kRowCount] = {
    {sid::kSerialNumber, Editor::EditBox}, {sid::kLength, Editor::EditBox},
    {sid::kCycleTime, Editor::DropDown},   {sid::kGradient, Editor::EditBox},
    {sid::kOffset, Editor::EditBox},       {sid::kChargePumpStages, Editor::DropDown},
    {sid::kVWindow, Editor::EditBox},      {sid::kFilter, Editor::DropDown},
};

// The cycle times offered, in the order of the drop-down list, and the
// VWindow number each one brings with it.
struct CycleTime {
    int32_t value;
    int32_t vWindow;
};
// choose sets the VWindow row from this table, so picking 8000 (shown 1F40) sets VWindow to 5;
// enter accepts only values listed here.
constexpr CycleTime kCycleTimes[] = {{2000, 20},  {4000, 10},  {8000, 5},   {20000, 2},
                                     {25000, 2},  {10000, 2},  {12500, 2},  {15000, 2}};

struct ChargePump {
    int32_t code;
    int text;
    const char* stages;  // as the tool takes it
};
// code is the byte valueOfRows puts in bits 8-15 of the global configuration; stages is the exact
// text enter matches.
constexpr ChargePump kChargePumps[] = {{0x40, sid::kOneStage, "1"}, {0x80, sid::kThreeStages, "3"},
                                       {0xC0, sid::kSixStages, "6"}};

struct Filter {
    int32_t bits;
    int32_t shown;
};
// bits are the filter bits (6-7) of the global configuration, and shown is the number displayed
// and typed; for example, bits 0x80 show as 4.
constexpr Filter kFilters[] = {{0x00, 0}, {0x40, 2}, {0x80, 4}, {0xC0, 8}};

// Masks off the VWindow bits before matching, so a row holding a whole low byte such as 0x85 still
// shows filter 4.
int32_t filterShown(int32_t data) {
    for (const auto& filter : kFilters)
        if ((static_cast<uint32_t>(data) & kFilterBits) == static_cast<uint32_t>(filter.bits)) return filter.shown;
    return 0;
}

// Time per inch with five decimals, then the wire speed in brackets with two: gradientText(9.0,
// 2.82) gives "9.00000 (2.82)".
std::string gradientText(double microsecondsPerInch, double metresPerSecond) {
    return formatText("%01.05f (%04.02f)", microsecondsPerInch, metresPerSecond);
}

// A decimal number that is the whole text, nothing else.
std::optional<double> strictNumber(const std::string& text) {
    double value = 0;
    // from_chars accepts no leading spaces or '+', and the end check refuses trailing text, so "
    // 1.5" and "1.5mm" both give nullopt; a spelled-out inf or nan parses but fails isfinite.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int64_t> strictWholeNumber(const std::string& text) {
    int64_t value = 0;
    // A value beyond int64 sets ec to result_out_of_range and is refused; a decimal point stops
    // parsing early, so "12.0" fails the end check.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Keeps only letters and digits, lowercased, so "Cycle Time" and "cycle-time" both become
// "cycletime".
std::string normalisedName(const std::string& name) {
    std::string out;
    for (const char c : name)
        if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

int labelText(int row) { return row >= 0 && row < kRowCount ? kRows[row].label : 0; }

// Only the length, offset, cycle-time and gradient rows have a unit; the others answer 0.
int unitText(int row, LengthUnit unit) {
    switch (row) {
        case kLengthRow:
        case kOffsetRow: return unit == LengthUnit::Inches ? sid::kInches : sid::kMillimetres;
        case kCycleTimeRow: return sid::kHexadecimal;
        case kGradientRow: return sid::kGradientUnit;
        default: return 0;
    }
}

Editor editorOf(int row) { return row >= 0 && row < kRowCount ? kRows[row].editor : Editor::EditBox; }

uint8_t fieldOfStep(int step) { return step >= 0 && step < kSteps ? kStepFields[step] : 0xFF; }

// Nudges the value away from zero before truncating toward zero, so a product meant to be 1270
// that lands at 1269.9999999999998 still gives 1270; non-finite input gives 0.
int32_t truncToInt32(double value) {
    if (!std::isfinite(value)) return 0;
    // A relative allowance far below the resolution of any typed value and
    // far above the error of one binary product.
    value += std::copysign(std::max(std::fabs(value), 1.0) * 1e-9, value);
    const double whole = std::trunc(value);
    // The bounds are compared as doubles before the cast because converting an out-of-range double
    // to int32_t is undefined behaviour.
    if (whole >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (whole <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(whole);
}

// Reads like atoi: leading spaces, an optional sign, then digits up to the first non-digit, so "
// 42abc" gives 42 and "abc" gives 0; results beyond int32 clamp instead of overflowing.
int32_t atoiOf(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Stops once past INT32_MAX+1, which keeps the int64 from overflowing and still lets
        // "-2147483648" reach INT32_MIN exactly.
        if (value > int64_t{INT32_MAX} + 1) break;
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

FactoryParams::FactoryParams(LengthUnit unit, TextOfId textOf) : unit_(unit), textOf_(std::move(textOf)) {}

// Empties the row texts but keeps their data, and forgets the read values, so firstBlankRow
// answers 0 afterwards.
void FactoryParams::clear() {
    for (auto& cell : rows_) cell.text.clear();
    read_ = {};
}

// An entry inside the wire-speed range is already a speed; any other entry is a time per inch and
// is divided into kGradientProduct.
double wireSpeedOfGradientEntry(double entry) {
    return entry >= kLowestWireSpeed && entry <= kHighestWireSpeed ? entry : kGradientProduct / entry;
}

// An unknown step returns before anything is recorded; every known step stores its read value so
// valueToWrite can give it back unchanged.
void FactoryParams::decode(int step, int32_t value) {
    switch (step) {
        case 0: row(kSerialNumberRow).text = formatText("%d", value); break;
        case 1: row(kLengthRow).text = formatText("%.03f", millimetresInUnit(value, unit_)); break;
        case 2:
            row(kCycleTimeRow).text = formatText("%04X", static_cast<unsigned>(value));
            row(kCycleTimeRow).data = value;
            break;
        case 3:
            row(kGradientRow).text = formatGradient(value);
            row(kGradientRow).data = value;
            break;
        case 4: row(kOffsetRow).text = formatOffset(value, unit_); break;
        case 5:
            // The whole word is kept so valueOfRows can carry its upper half back; the filter row
            // takes the whole low byte, and its mask is applied when it is shown or written.
            configWord_ = static_cast<uint32_t>(value);
            row(kFilterRow).data = static_cast<int32_t>(configWord_ & 0xFF);
            row(kVWindowRow).data = static_cast<int32_t>(configWord_ & kVWindowBits);
            row(kChargePumpRow).data = static_cast<int32_t>((configWord_ >> 8) & 0xFF);
            renderFilter();
            renderVWindow();
            renderChargePump();
            break;
        default: return;
    }
    read_[static_cast<std::size_t>(step)] = value;
    // The snapshot rowLeftAsRead compares against to decide whether the user changed a row.
    shown_ = rows_;
}

void FactoryParams::renderChargePump() {
    // Six stages stands for every code but those of one and three.
    int text = sid::kSixStages;
    for (const auto& pump : kChargePumps)
        if (pump.code == data(kChargePumpRow)) text = pump.text;
    row(kChargePumpRow).text = textOf_(text);
}

void FactoryParams::renderVWindow() { row(kVWindowRow).text = formatText("%d", data(kVWindowRow)); }

void FactoryParams::renderFilter() { row(kFilterRow).text = formatText("%d", filterShown(data(kFilterRow))); }

// Returns -1 once every row has text; a drop-down row counts as blank until decode or choose has
// rendered it.
int FactoryParams::firstBlankRow() const {
    for (int r = 0; r < kRowCount; ++r)
        if (text(r).empty()) return r;
    return -1;
}

// Whitespace-only text blanks an edit-box row; for a drop-down row it falls through to the switch,
// which changes nothing.
void FactoryParams::endTextEdit(int r, const std::string& text) {
    const bool blank =
        std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    if (blank && editorOf(r) == Editor::EditBox) {
        row(r).text.clear();
        return;
    }
    switch (r) {
        // Whichever was typed, the text shows time per inch first and wire speed second; data
        // holds the speed in hundredths, so a speed of 2.5 stores 250.
        case kGradientRow: {
            const double x = Platform::intlAtof(text);
            const double speed = wireSpeedOfGradientEntry(x);
            row(r).text = speed == x ? gradientText(kGradientProduct / x, x) : gradientText(x, speed);
            row(r).data = truncToInt32(speed * 100);
            break;
        }
        case kVWindowRow:
            // The number shares its byte with the filter bits: a larger one
            // would change the filter.
            row(r).data = std::clamp(atoiOf(text), 0, kLargestVWindow);
            renderVWindow();
            break;
        case kSerialNumberRow:
        case kLengthRow:
        // Kept exactly as typed; valueOfRows converts these texts only when it builds a step
        // value.
        case kOffsetRow: row(r).text = text; break;
        default: break;
    }
}

// Each item carries what the row's data becomes when chosen: the raw cycle time, the charge-pump
// code or the filter bits. Other rows get an empty list.
std::vector<Choice> FactoryParams::choices(int r) const {
    std::vector<Choice> items;
    switch (r) {
        case kCycleTimeRow:
            for (const auto& c : kCycleTimes)
                items.push_back({formatText("%04X (%d)", static_cast<unsigned>(c.value), c.value), c.value});
            break;
        case kChargePumpRow:
            for (const auto& pump : kChargePumps) items.push_back({textOf_(pump.text), pump.code});
            break;
        case kFilterRow:
            for (const auto& filter : kFilters) items.push_back({formatText("%d", filter.shown), filter.bits});
            break;
        default: break;
    }
    return items;
}

// The list index matching the row's current value, or -1 when the row has no list or holds a value
// that is not offered. The cycle time is read from its hex text rather than from data.
int FactoryParams::initialChoice(int r) const {
    const std::vector<Choice> items = choices(r);
    int32_t wanted = 0;
    switch (r) {
        case kCycleTimeRow: wanted = static_cast<int32_t>(Platform::hexToInt(text(r))); break;
        case kChargePumpRow: wanted = data(r); break;
        // The item of the filter bits the row holds; the VWindow bits beside
        // them in the same byte do not count.
        case kFilterRow: wanted = static_cast<int32_t>(static_cast<uint32_t>(data(r)) & kFilterBits); break;
        default: return -1;
    }
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].data == wanted) return static_cast<int>(i);
    return -1;
}

// Choosing a listed cycle time also overwrites the VWindow row with its partner from kCycleTimes;
// an unlisted value sets only the cycle-time row.
void FactoryParams::choose(int r, int32_t d) {
    switch (r) {
        case kCycleTimeRow:
            row(r).text = formatText("%04X", static_cast<unsigned>(d));
            row(r).data = d;
            for (const auto& c : kCycleTimes) {
                if (c.value != d) continue;
                row(kVWindowRow).data = c.vWindow;
                renderVWindow();
            }
            break;
        case kChargePumpRow:
            row(r).data = d;
            renderChargePump();
            break;
        case kFilterRow:
            row(r).data = d;
            renderFilter();
            break;
        default: break;
    }
}

// Length is truncated after conversion by millimetresOfEntry; offset is multiplied by 1000 before
// truncating.
int32_t FactoryParams::valueOfRows(int step, const std::array<Cell, kRowCount>& rows) const {
    const auto text = [&rows](int r) -> const std::string& { return rows[static_cast<std::size_t>(r)].text; };
    const auto data = [&rows](int r) { return rows[static_cast<std::size_t>(r)].data; };
    switch (step) {
        case 0: return atoiOf(text(kSerialNumberRow));
        case 1: return truncToInt32(millimetresOfEntry(Platform::intlAtof(text(kLengthRow)), unit_));
        case 2: return data(kCycleTimeRow);
        case 3: return data(kGradientRow);
        case 4: return truncToInt32(millimetresOfEntry(Platform::intlAtof(text(kOffsetRow)), unit_) * 1000);
        case 5: {
            // Each row is masked to its own bits, so charge pump 0x80, VWindow 5 and a filter row
            // of 0x45 give 0x8045 in the low half.
            const uint32_t word = (configWord_ & kHardwareBits) |
                                  ((static_cast<uint32_t>(data(kChargePumpRow)) & 0xFF) << 8) |
                                  (static_cast<uint32_t>(data(kVWindowRow)) & kVWindowBits) |
                                  (static_cast<uint32_t>(data(kFilterRow)) & kFilterBits);
            return static_cast<int32_t>(word);
        }
        default: return 0;
    }
}

// Text rows are compared through sameEntry rather than character by character; at() throws
// std::out_of_range for a row outside the array.
bool FactoryParams::rowLeftAsRead(int r) const {
    const Cell& shown = shown_.at(static_cast<std::size_t>(r));
    const Cell& now = rows_.at(static_cast<std::size_t>(r));
    switch (r) {
        case kSerialNumberRow:
        case kLengthRow:
        case kOffsetRow: return sameEntry(shown.text, now.text);
        // An edited gradient shows as it is stored: time per inch and wire speed.
        case kGradientRow: return shown.text == now.text;
        default: return shown.data == now.data;  // the lists and the VWindow number
    }
}

// A step counts as untouched only when every row it rests on is, so changing only the filter marks
// step 5 as entered. Steps out of range give 0.
int32_t FactoryParams::valueToWrite(int step) const {
    if (step < 0 || step >= kSteps) return 0;
    // The rows each step's value rests on.
    static constexpr int kStepRows[kSteps][3] = {{kSerialNumberRow, -1, -1}, {kLengthRow, -1, -1},
                                                 {kCycleTimeRow, -1, -1},    {kGradientRow, -1, -1},
                                                 {kOffsetRow, -1, -1},       {kChargePumpRow, kVWindowRow, kFilterRow}};
    bool left = true;
    for (const int r : kStepRows[step])
        if (r >= 0) left = left && rowLeftAsRead(r);
    return keptOrEntered(valueOfRows(step, rows_), left, read_[static_cast<std::size_t>(step)]);
}

// Normalises both sides, so case, spaces and punctuation do not matter; a name with no letters or
// digits never matches.
int FactoryParams::rowByName(const std::string& name) const {
    const std::string wanted = normalisedName(name);
    for (int r = 0; r < kRowCount; ++r)
        if (!wanted.empty() && normalisedName(textOf_(labelText(r))) == wanted) return r;
    return -1;
}

// An error message as the result means nothing changed; nullopt means the row took the entry. List
// rows are stored here through choose, and the rest go through endTextEdit.
std::optional<std::string> FactoryParams::enter(int r, const std::string& entry) {
    const std::string name = textOf_(labelText(r));
    const std::string unit = textOf_(unitText(r, unit_));
    switch (r) {
        case kSerialNumberRow: {
            const auto n = strictWholeNumber(entry);
            // Checked here because atoiOf would otherwise clamp an oversized serial number without
            // a word.
            if (!n || *n < 0 || *n > INT32_MAX)
                return name + " needs a whole number from 0 to 2147483647, not " + echoedArgument(entry);
            break;
        }
        case kLengthRow:
        case kOffsetRow: {
            const auto x = strictNumber(entry);
            // The limit applies to the stored value: the offset is checked after scaling by 1000,
            // so in millimetres an offset beyond 2147483.647 is refused.
            const double micrometres = x ? millimetresOfEntry(*x, unit_) * (r == kOffsetRow ? 1000 : 1) : 0;
            if (!x || (r == kLengthRow && *x < 0) || std::fabs(micrometres) > INT32_MAX)
                return name + " needs a number in " + unit + (r == kLengthRow ? " (not negative)" : "") +
                       " that fits the sensor's 32-bit field, not " + echoedArgument(entry);
            break;
        }
        case kGradientRow: {
            const auto x = strictNumber(entry);
            // Zero is refused, which keeps wireSpeedOfGradientEntry from dividing by it.
            if (!x || *x <= 0)
                return name + " needs a positive number: a time per inch in microseconds, or a wire speed in m/s from " +
                       formatText("%.2f to %.2f", kLowestWireSpeed, kHighestWireSpeed) + ", not " + echoedArgument(entry);
            break;
        }
        case kVWindowRow: {
            const auto n = strictWholeNumber(entry);
            if (!n || *n < 0 || *n > kLargestVWindow)
                return name + " needs a whole number from 0 to " + std::to_string(kLargestVWindow) + ", not " +
                       echoedArgument(entry);
            break;
        }
        case kCycleTimeRow: {
            // An optional 0x prefix is dropped, and at most eight hex digits keep the value within
            // 32 bits before the cast: "1F40" and "0x1F40" both pick 8000.
            std::string digits = entry.starts_with("0x") || entry.starts_with("0X") ? entry.substr(2) : entry;
            const bool allHex = !digits.empty() && digits.size() <= 8 &&
                                std::all_of(digits.begin(), digits.end(), [](char c) { return Platform::hexDigit(c) >= 0; });
            const auto value = static_cast<int32_t>(Platform::hexToInt(digits));
            std::string offered;
            // The same loop looks for a match and builds the offered list, so a rejected entry is
            // answered with every allowed value.
            for (const auto& c : kCycleTimes) {
                if (allHex && c.value == value) {
                    choose(r, value);
                    return std::nullopt;
                }
                offered += (offered.empty() ? "" : ", ") + formatText("%04X (%d)", static_cast<unsigned>(c.value), c.value);
            }
            return name + " is hexadecimal and one of " + offered + ", not " + echoedArgument(entry);
        }
        case kChargePumpRow:
            for (const auto& pump : kChargePumps) {
                // The match is on exact text, so "3" picks three stages but " 3" and "03" are
                // refused.
                if (entry != pump.stages) continue;
                choose(r, pump.code);
                return std::nullopt;
            }
            return name + " is 1, 3 or 6, not " + echoedArgument(entry);
        case kFilterRow:
            for (const auto& filter : kFilters) {
                // Exact text again: "4" matches, "04" does not.
                if (entry != std::to_string(filter.shown)) continue;
                choose(r, filter.bits);
                return std::nullopt;
            }
            return name + " is 0, 2, 4 or 8, not " + echoedArgument(entry);
        default: return "no such row";
    }
    endTextEdit(r, entry);
    return std::nullopt;
}

}  // namespace sensorlink::factory
