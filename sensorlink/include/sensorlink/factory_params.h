#pragma once
// The sensor's factory parameters as a user edits them: eight rows over six
// fields (serial number, length, cycle time, gradient, offset, and the
// charge pump, VWindow and filter parts of the global configuration).
// Decoding of the read values into row texts, the effects of ending an edit,
// and the values written back, kept here once for the field setup program's
// view and the command-line tool.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "language/string_ids.h"
#include "sensorlink/sensor_info.h"

namespace sensorlink::factory {

enum Row : int {
    kSerialNumberRow = 0,
    kLengthRow = 1,
    kCycleTimeRow = 2,
    kGradientRow = 3,
    kOffsetRow = 4,
    kChargePumpRow = 5,
    kVWindowRow = 6,
    kFilterRow = 7,
};
constexpr int kRowCount = 8;
// One field is read or written per step; the save follows the last write.
constexpr int kSteps = 6;

// String ids of the texts the factory parameters show.
namespace sid = language::text;

// The wire speeds of real sensors in m/s. An edited gradient in this range
// is taken as a wire speed, otherwise as a time per inch in microseconds;
// the gradient row's data is the wire speed in 0.01 m/s.
constexpr double kLowestWireSpeed = 2673.68;
constexpr double kHighestWireSpeed = 2988.24;
// The wire speed in m/s of a gradient as entered: the entry itself inside
// the range of real sensors, otherwise the speed of that time per inch.
double wireSpeedOfGradientEntry(double entry);

enum class Editor { EditBox, DropDown };

// The row's label, its unit text (0: none) in the unit given, and the kind
// of in-place editor it takes.
int labelText(int row);
int unitText(int row, LengthUnit unit);
Editor editorOf(int row);

// The field of a read or write step (0x19, 0x1A, 0x1C, 0x1B, 0x1E, 0x1D);
// 0xFF outside 0..5.
uint8_t fieldOfStep(int step);

// Conversion to a 32-bit integer truncating towards zero. A product of a
// decimal text is taken as the decimal value it stands for (1.001 x 1000 is
// 1001, not the 1000.9999999 of its binary form); beyond 32 bits it
// saturates, and what is no number gives 0.
int32_t truncToInt32(double value);
// The C library's atoi on text: leading blanks, a sign, digits; reading
// stops at the first other character; no digit gives 0; saturates.
int32_t atoiOf(const std::string& text);

// An item of a drop-down list: its text and its data.
struct Choice {
    std::string text;
    int32_t data = 0;
};

class FactoryParams {
public:
    FactoryParams(LengthUnit unit, TextOfId textOf);

    void setLengthUnit(LengthUnit unit) { unit_ = unit; }
    LengthUnit lengthUnit() const { return unit_; }

    // Empties every row's text.
    void clear();
    // Takes the value read at `step` into its rows.
    void decode(int step, int32_t value);

    const std::string& text(int row) const { return rows_.at(static_cast<std::size_t>(row)).text; }
    int32_t data(int row) const { return rows_.at(static_cast<std::size_t>(row)).data; }
    uint32_t configWord() const { return configWord_; }

    // The first row whose cell is blank (not read since the last clear, or
    // an edit left it empty), or -1 when every row shows a value. A blank
    // cell is never a value to write.
    int firstBlankRow() const;

    // An edit box of `row` ended with `text` in it. An edit left empty (or
    // holding blanks only) leaves the cell blank and its data as it was.
    void endTextEdit(int row, const std::string& text);
    // The items of the drop-down list of `row`, in the order shown, and the
    // index of the one to select when it opens (-1: none).
    std::vector<Choice> choices(int row) const;
    int initialChoice(int row) const;
    // The drop-down list of `row` ended with the item whose data is `data`.
    void choose(int row, int32_t data);

    // The value written at `step`: what its rows give, or the value read at
    // that step where the user left its rows as the read showed them (see
    // kept_read_values.h).
    int32_t valueToWrite(int step) const;

    // Checks an entry given as text (the command-line tool's), then enters it
    // as ending an edit of the row would: a number for the edit-box rows, for
    // the drop-down rows one of the items (the cycle time in hexadecimal, the
    // charge pump's 1, 3 or 6 stages, the filter's 0, 2, 4 or 8). Returns
    // what is wrong with the entry, or nothing once it is entered.
    std::optional<std::string> enter(int row, const std::string& text);
    // The row whose label, with letter case, blanks and punctuation not
    // counting, is `name` ("Cycle Time", "cycle-time", "cycletime"); -1 if none.
    int rowByName(const std::string& name) const;

private:
    struct Cell {
        std::string text;
        int32_t data = 0;
    };
    void renderChargePump();
    void renderVWindow();
    void renderFilter();
    Cell& row(int r) { return rows_.at(static_cast<std::size_t>(r)); }
    // The value `rows` give for `step`.
    int32_t valueOfRows(int step, const std::array<Cell, kRowCount>& rows) const;
    bool rowLeftAsRead(int row) const;

    LengthUnit unit_;
    TextOfId textOf_;
    std::array<Cell, kRowCount> rows_{};
    uint32_t configWord_ = 0;
    // The rows as the read showed them, and the value read at each step.
    std::array<Cell, kRowCount> shown_{};
    std::array<std::optional<int32_t>, kSteps> read_{};
};

}  // namespace sensorlink::factory
