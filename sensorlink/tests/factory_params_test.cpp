// The factory parameters: decoding of the six fields into eight rows, the
// effects of ending an edit, the values written back and the checks of
// entries given as text.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "language/english_strings.h"
#include "sensorlink/factory_params.h"

using namespace sensorlink;
using namespace sensorlink::factory;

namespace {

// A missing string becomes an empty one, so rows without a unit text compare equal to "".
std::string english(int id) {
    const char* s = englishString(id);
    return s ? s : "";
}

// Tests build their params here, so labels and messages come out in English; the unit decides
// whether length and offset show millimetres or inches.
FactoryParams params(LengthUnit unit = LengthUnit::Millimetres) { return FactoryParams(unit, english); }

// Params holding what a sensor with these six field values shows.
FactoryParams readBack(std::array<int32_t, kSteps> values, LengthUnit unit = LengthUnit::Millimetres) {
    FactoryParams p = params(unit);
    // The last step fills all three configuration rows, so after six steps every one of the eight
    // rows holds a read value.
    for (int step = 0; step < kSteps; ++step) p.decode(step, values[static_cast<std::size_t>(step)]);
    return p;
}

TEST(FactoryParams, StepsReadAndWriteTheSixFieldsInOrder) {
    const uint8_t expected[] = {0x19, 0x1A, 0x1C, 0x1B, 0x1E, 0x1D};
    // The steps are not in field order: the third step uses 0x1C before the fourth uses 0x1B, and
    // the last two fields are swapped the same way.
    for (int step = 0; step < kSteps; ++step) EXPECT_EQ(fieldOfStep(step), expected[step]) << step;
    EXPECT_EQ(fieldOfStep(-1), 0xFF);
    EXPECT_EQ(fieldOfStep(6), 0xFF);
}

TEST(FactoryParams, RowsHaveTheirLabelsUnitsAndEditors) {
    const struct {
        const char* label;
        const char* mmUnit;
        const char* inchUnit;
        Editor editor;
    } rows[kRowCount] = {
        {"Serial Number", "", "", Editor::EditBox},
        {"Length", "mm", "in", Editor::EditBox},
        {"Cycle Time", "hexadecimal", "hexadecimal", Editor::DropDown},
        {"Gradient", "uS/in (m/s)", "uS/in (m/s)", Editor::EditBox},
        {"Offset", "mm", "in", Editor::EditBox},
        {"Charge Pump Stages", "", "", Editor::DropDown},
        {"VWindow", "", "", Editor::EditBox},
        {"Filter", "", "", Editor::DropDown},
    };
    // Only Cycle Time, Charge Pump Stages and Filter are drop-downs, and only Length and Offset
    // change their unit with the length unit.
    for (int r = 0; r < kRowCount; ++r) {
        EXPECT_EQ(english(labelText(r)), rows[r].label) << r;
        EXPECT_EQ(english(unitText(r, LengthUnit::Millimetres)), rows[r].mmUnit) << r;
        EXPECT_EQ(english(unitText(r, LengthUnit::Inches)), rows[r].inchUnit) << r;
        EXPECT_EQ(editorOf(r), rows[r].editor) << r;
    }
}

TEST(FactoryParams, ReadValuesAreShownAsTheUserReadsThem) {
    // For the three configuration rows, data holds the part of the word that the row came from, so
    // the filter row keeps the whole low byte.
    struct Case {
        int step;
        int32_t value;
        LengthUnit unit;
        int row;
        const char* text;
        std::optional<int32_t> data;  // checked when given
    };
    const auto mm = LengthUnit::Millimetres, in = LengthUnit::Inches;
    // Length is read in mm (1000 shows as 39.370 in, 1000 / 25.4) and offset in um (25400 shows as
    // 1.000 in). Gradient is a wire speed in hundredths of m/s: 283000 is 2830.00 m/s, and 25400 /
    // 2830 gives 8.97527 us/in. Cycle time is shown as four hex digits.
    const Case cases[] = {
        {0, 123456, mm, kSerialNumberRow, "123456", {}},
        {0, -1, mm, kSerialNumberRow, "-1", {}},
        {1, 1000, mm, kLengthRow, "1000.000", {}},
        {1, 1000, in, kLengthRow, "39.370", {}},
        {1, 0, in, kLengthRow, "0.000", {}},
        {2, 2000, mm, kCycleTimeRow, "07D0", 2000},
        {2, 25000, mm, kCycleTimeRow, "61A8", 25000},
        {3, 283000, mm, kGradientRow, "8.97527 (2830.00)", 283000},
        {4, 25400, in, kOffsetRow, "1.000", {}},
        {4, -1500, mm, kOffsetRow, "-1.500", {}},
        // 0xC0D4: charge pump 0xC0, filter bits 0xC0, VWindow 0x14.
        {5, 0x0000C0D4, mm, kFilterRow, "8", 0xD4},
        {5, 0x0000C0D4, mm, kVWindowRow, "20", 20},
        {5, 0x0000C0D4, mm, kChargePumpRow, "6 Stages", 0xC0},
        {5, 0x00324014, mm, kFilterRow, "0", 0x14},
        {5, 0x00324014, mm, kChargePumpRow, "1 Stage", 0x40},
        {5, 0x00008085, mm, kFilterRow, "4", 0x85},
        {5, 0x00008085, mm, kVWindowRow, "5", 5},
        {5, 0x00008085, mm, kChargePumpRow, "3 Stages", 0x80},
        {5, 0x00004142, mm, kFilterRow, "2", 0x42},
        {5, 0x00004142, mm, kVWindowRow, "2", 2},
        {5, 0x00004142, mm, kChargePumpRow, "6 Stages", 0x41},
        {5, 0x00000007, mm, kVWindowRow, "7", 7},  // a number not in use is shown as it is
    };
    // In the configuration word, the low six bits are VWindow, the two bits above them the filter
    // and the second byte the charge pump: 0xC0D4 gives VWindow 0x14 = 20, filter bits 0xC0 = 8
    // and pump 0xC0 = 6 Stages.
    for (const auto& c : cases) {
        FactoryParams p = params(c.unit);
        p.decode(c.step, c.value);
        EXPECT_EQ(p.text(c.row), c.text) << "step " << c.step << " value " << c.value;
        if (c.data) {
            EXPECT_EQ(p.data(c.row), *c.data) << "step " << c.step << " value " << c.value;
        }
    }
}

// A number from 2673.68 to 2988.24 is taken as m/s; any other number is taken as us/in and
// converted. For example, 9.0 gives 25400 / 9 = 2822.22 m/s, stored as 282222, and 2988.25 gives
// 8.4999 m/s, truncated to 849. The text shows the typed quantity first and the other in brackets.
TEST(FactoryParams, AnEditedGradientIsAWireSpeedInsideItsRangeAndATimePerInchOutside) {
    const struct {
        const char* typed;
        const char* shown;
        int32_t stored;
    } cases[] = {
        {"2830", "8.97527 (2830.00)", 283000},
        {"9.0", "9.00000 (2822.22)", 282222},
        {"2673.68", "9.50001 (2673.68)", 267368},
        {"2673.67", "2673.67000 (9.50)", 950},
        {"2988.24", "8.49999 (2988.24)", 298824},
        {"2988.25", "2988.25000 (8.50)", 849},
        {"abc", "0.00000 ( inf)", 0},  // no number: 0 us/in, no wire speed to store
    };
    for (const auto& c : cases) {
        FactoryParams p = params();
        p.endTextEdit(kGradientRow, c.typed);
        EXPECT_EQ(p.text(kGradientRow), c.shown) << c.typed;
        EXPECT_EQ(p.data(kGradientRow), c.stored) << c.typed;
        EXPECT_EQ(p.valueToWrite(3), c.stored) << c.typed;
    }
}

// A cell that was not read, or that an edit left empty, holds no value: the
// view writes nothing while one is blank.
TEST(FactoryParams, ACellNotReadOrEditedEmptyIsBlank) {
    FactoryParams p = params();
    EXPECT_EQ(p.firstBlankRow(), kSerialNumberRow) << "nothing read yet";
    const std::array<int32_t, kSteps> values = {123456, 1000, 2000, 283000, 0, 0x00324014};
    // Stopping one step short leaves the three configuration rows unread, and the first of them is
    // reported.
    for (int step = 0; step < kSteps - 1; ++step) p.decode(step, values[static_cast<std::size_t>(step)]);
    EXPECT_EQ(p.firstBlankRow(), kChargePumpRow) << "the configuration word not read";
    p.decode(kSteps - 1, values[kSteps - 1]);
    EXPECT_EQ(p.firstBlankRow(), -1);

    const struct {
        int row;
        const char* typed;
    } cases[] = {{kSerialNumberRow, ""}, {kLengthRow, "  "}, {kGradientRow, ""}, {kOffsetRow, "\t"}, {kVWindowRow, ""}};
    // Empty or whitespace-only text blanks the cell but keeps the value behind it. Each case edits
    // a copy, so every case starts from the fully read params.
    for (const auto& c : cases) {
        FactoryParams edited = p;
        const int32_t dataBefore = edited.data(c.row);
        edited.endTextEdit(c.row, c.typed);
        EXPECT_EQ(edited.text(c.row), "") << c.row;
        EXPECT_EQ(edited.data(c.row), dataBefore) << c.row;
        EXPECT_EQ(edited.firstBlankRow(), c.row);
    }
    p.clear();
    EXPECT_EQ(p.firstBlankRow(), kSerialNumberRow) << "a refresh starts blank";
}

// The text stays as typed, while the value written comes from its leading number, truncated toward
// zero. " -7" skips the space and "12abc" stops at the letters. "abc" and an empty length give 0.
// Results past 32 bits saturate, as 1e9 mm of offset (1e12 um) does.
TEST(FactoryParams, TypedTextsAreWrittenAsTheirNumbers) {
    const auto mm = LengthUnit::Millimetres, in = LengthUnit::Inches;
    const struct {
        LengthUnit unit;
        int row;
        const char* typed;
        int step;
        int32_t written;
    } cases[] = {
        {in, kLengthRow, "39.370", 1, 999},  // 999.998 mm, truncated
        {mm, kLengthRow, "1000.000", 1, 1000},
        {mm, kLengthRow, "12.9", 1, 12},
        {mm, kLengthRow, "", 1, 0},
        {mm, kOffsetRow, "1.001", 4, 1001},  // 1000.9999999 as a binary product
        {mm, kOffsetRow, "-0.5", 4, -500},
        {in, kOffsetRow, "1.000", 4, 25400},
        {in, kOffsetRow, "-0.0001", 4, -2},   // -2.54 um
        {mm, kOffsetRow, "1e9", 4, INT32_MAX},
        {mm, kSerialNumberRow, "12abc", 0, 12},
        {mm, kSerialNumberRow, "abc", 0, 0},
        {mm, kSerialNumberRow, " -7", 0, -7},
        {mm, kSerialNumberRow, "99999999999", 0, INT32_MAX},
    };
    for (const auto& c : cases) {
        FactoryParams p = params(c.unit);
        p.endTextEdit(c.row, c.typed);
        EXPECT_EQ(p.text(c.row), c.typed);
        EXPECT_EQ(p.valueToWrite(c.step), c.written) << c.typed;
    }
}

// Inches show the length and the offset rounded (1000 mm as 39.370 in, which
// is 999.998 mm): what the user left as the read showed it is written as it
// was read, what the user edited as typed.
TEST(FactoryParams, RowsLeftAsReadAreWrittenWithTheirValuesRead) {
    const std::array<int32_t, kSteps> values = {123456, 1000, 2000, 283000, 1001, 0x00224014};
    // In inches the 1001 um offset shows as 0.039; typed back, that text alone would give only 990
    // um (0.039 x 25400 = 990.6).
    FactoryParams p = readBack(values, LengthUnit::Inches);
    ASSERT_EQ(p.text(kLengthRow), "39.370");
    ASSERT_EQ(p.text(kOffsetRow), "0.039");
    // Rows untouched since the read write back exactly the values read, not what their rounded
    // texts would parse to.
    for (int step = 0; step < kSteps; ++step) EXPECT_EQ(p.valueToWrite(step), values[static_cast<std::size_t>(step)]) << step;

    // An edit counts as a change only when its text differs from what the read showed, so retyping
    // 0.039 keeps 1001 rather than 990.
    p.endTextEdit(kOffsetRow, "0.039");
    EXPECT_EQ(p.valueToWrite(4), 1001) << "the same text typed again is no change";
    p.endTextEdit(kLengthRow, "39.41");
    EXPECT_EQ(p.valueToWrite(1), 1001) << "1001.014 mm, truncated";
    p.endTextEdit(kOffsetRow, "0.04");
    EXPECT_EQ(p.valueToWrite(4), 1016);
    p.endTextEdit(kOffsetRow, "0.039");
    EXPECT_EQ(p.valueToWrite(4), 1001) << "edited back to the text the read showed";

    p.clear();
    EXPECT_EQ(p.valueToWrite(1), 0) << "after a clear nothing read stands behind the rows";
}

TEST(FactoryParams, TheConfigurationWordIsWrittenFromItsThreeRowsUnderTheHardwareBits) {
    // Read back and applied unchanged.
    EXPECT_EQ(readBack({0, 0, 0, 0, 0, 0x0000C0D4}).valueToWrite(5), 0x0000C0D4);
    EXPECT_EQ(readBack({0, 0, 0, 0, 0, 0x00324014}).valueToWrite(5), 0x00324014);

    // Bits above the low two bytes (0x0032 here) stay as read. The pump choice fills the second
    // byte (128 is 0x80), and filter 192 with VWindow 10 fills the low byte as 0xC0 | 0x0A = 0xCA.
    FactoryParams p = readBack({0, 0, 0, 0, 0, 0x00324014});
    p.choose(kFilterRow, 192);
    p.choose(kChargePumpRow, 128);
    p.endTextEdit(kVWindowRow, "10");
    EXPECT_EQ(p.valueToWrite(5), 0x003280CA);
    EXPECT_EQ(p.text(kFilterRow), "8");
    EXPECT_EQ(p.text(kChargePumpRow), "3 Stages");

    // A VWindow number never reaches into the filter bits beside it.
    p.endTextEdit(kVWindowRow, "100");
    // An edited VWindow is clamped to 0..63 rather than refused: 100 becomes 63 (0xC0 | 0x3F =
    // 0xFF), and -3 leaves no VWindow bits.
    EXPECT_EQ(p.text(kVWindowRow), "63");
    EXPECT_EQ(p.valueToWrite(5), 0x003280FF);
    p.endTextEdit(kVWindowRow, "-3");
    EXPECT_EQ(p.valueToWrite(5), 0x003280C0);
}

TEST(FactoryParams, ChoosingACycleTimeSetsItsVWindow) {
    const struct {
        int32_t cycleTime;
        const char* shown;
        const char* vWindow;
    } cases[] = {
        {2000, "07D0", "20"}, {4000, "0FA0", "10"}, {8000, "1F40", "5"},  {10000, "2710", "2"},
        {12500, "30D4", "2"}, {15000, "3A98", "2"}, {20000, "4E20", "2"}, {25000, "61A8", "2"},
        {3000, "0BB8", "7"},  // no cycle time in use: VWindow stays
    };
    for (const auto& c : cases) {
        FactoryParams p = readBack({0, 0, 0, 0, 0, 0x00000007});
        // Each case starts from VWindow 7, so a VWindow left unchanged is visible. The chosen
        // cycle time is written back unchanged even when it has no VWindow entry.
        p.choose(kCycleTimeRow, c.cycleTime);
        EXPECT_EQ(p.text(kCycleTimeRow), c.shown) << c.cycleTime;
        EXPECT_EQ(p.valueToWrite(2), c.cycleTime);
        EXPECT_EQ(p.text(kVWindowRow), c.vWindow) << c.cycleTime;
    }
}

TEST(FactoryParams, DropDownListsOfferTheirItemsAndSelectTheRowsValue) {
    FactoryParams p = readBack({0, 0, 8000, 0, 0, 0x0000C0D4});
    std::vector<std::string> texts;
    std::vector<int32_t> data;
    // Cycle times come in the list's own order, not sorted (20000 and 25000 precede 10000), and
    // each item shows hex followed by its decimal value.
    for (const auto& c : p.choices(kCycleTimeRow)) {
        texts.push_back(c.text);
        data.push_back(c.data);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"07D0 (2000)", "0FA0 (4000)", "1F40 (8000)", "4E20 (20000)",
                                               "61A8 (25000)", "2710 (10000)", "30D4 (12500)", "3A98 (15000)"}));
    EXPECT_EQ(data, (std::vector<int32_t>{2000, 4000, 8000, 20000, 25000, 10000, 12500, 15000}));
    // The item data are what the configuration word holds: 192 is the 0xC0 pump byte, and 64 is
    // filter bits 0x40.
    ASSERT_EQ(p.choices(kChargePumpRow).size(), 3u);
    EXPECT_EQ(p.choices(kChargePumpRow)[1].text, "3 Stages");
    EXPECT_EQ(p.choices(kChargePumpRow)[2].data, 192);
    ASSERT_EQ(p.choices(kFilterRow).size(), 4u);
    EXPECT_EQ(p.choices(kFilterRow)[3].text, "8");
    EXPECT_EQ(p.choices(kFilterRow)[1].data, 64);

    // initialChoice is the index of the item equal to the row's value: 8000 is at index 2, and
    // pump byte 0xC0 is also at index 2.
    EXPECT_EQ(p.initialChoice(kCycleTimeRow), 2);
    EXPECT_EQ(p.initialChoice(kChargePumpRow), 2);
    EXPECT_EQ(p.initialChoice(kFilterRow), 3) << "filter 8 is selected, not the first item sharing a bit";
    // A value with no equal item gives -1, as cycle time 3000 and pump byte 0x41 do, although 0x41
    // shows as 6 Stages. Filter bits 00 select item 0, and a row without a list gives -1.
    EXPECT_EQ(readBack({0, 0, 3000, 0, 0, 0x00004114}).initialChoice(kCycleTimeRow), -1);
    EXPECT_EQ(readBack({0, 0, 3000, 0, 0, 0x00004114}).initialChoice(kChargePumpRow), -1);
    EXPECT_EQ(readBack({0, 0, 3000, 0, 0, 0x00004114}).initialChoice(kFilterRow), 0);
    EXPECT_EQ(p.initialChoice(kLengthRow), -1);
}

TEST(FactoryParams, TruncationTakesDecimalProductsAtTheirValueAndSaturates) {
    const struct {
        double value;
        int32_t expected;
    } cases[] = {
        {999.998, 999}, {-999.998, -999}, {1.001 * 1000, 1001}, {-1.001 * 1000, -1001}, {0.0, 0},
        {1e12, INT32_MAX}, {-1e12, INT32_MIN}, {NAN, 0}, {INFINITY, 0}, {-INFINITY, 0},
    };
    // Values are cut toward zero, and finite values past the range saturate at INT32_MAX or
    // INT32_MIN, while NaN and both infinities give 0. The product 1.001 * 1000 lies just under
    // 1001 in binary yet yields 1001.
    for (const auto& c : cases) EXPECT_EQ(truncToInt32(c.value), c.expected) << c.value;
}

// enter is stricter than an edit. The serial must be a whole number from 0 to INT32_MAX, VWindow
// 64 is refused rather than clamped, and length may not be negative. A refused entry returns its
// message and leaves every value as read.
TEST(FactoryParams, EntriesAreCheckedThenEnteredAsTheirEditWould) {
    const auto mm = LengthUnit::Millimetres, in = LengthUnit::Inches;
    const struct {
        LengthUnit unit;
        const char* name;
        const char* entry;
        const char* problem;  // nullptr: accepted
        int step;             // checked when accepted
        int32_t written;
    } cases[] = {
        {mm, "serial-number", "4711", nullptr, 0, 4711},
        {mm, "Serial Number", "12abc", "Serial Number needs a whole number from 0 to 2147483647, not '12abc'", -1, 0},
        {mm, "serialnumber", "-1", "Serial Number needs a whole number from 0 to 2147483647, not '-1'", -1, 0},
        {mm, "serialnumber", "2147483648", "Serial Number needs a whole number from 0 to 2147483647, not '2147483648'", -1, 0},
        {mm, "length", "1250.5", nullptr, 1, 1250},
        {in, "length", "39.369", nullptr, 1, 999},   // 999.97 mm, truncated
        {in, "length", "39.370", nullptr, 1, 1000},  // the text the sensor's 1000 mm shows: no change
        {mm, "length", "-1", "Length needs a number in mm (not negative) that fits the sensor's 32-bit field, not '-1'", -1, 0},
        {in, "length", "x", "Length needs a number in in (not negative) that fits the sensor's 32-bit field, not 'x'", -1, 0},
        {mm, "offset", "-2.5", nullptr, 4, -2500},
        {mm, "offset", "3000000", "Offset needs a number in mm that fits the sensor's 32-bit field, not '3000000'", -1, 0},
        {mm, "gradient", "2830", nullptr, 3, 283000},
        {mm, "gradient", "9.0", nullptr, 3, 282222},
        {mm, "gradient", "0",
         "Gradient needs a positive number: a time per inch in microseconds, or a wire speed in m/s from 2673.68 to "
         "2988.24, not '0'", -1, 0},
        {mm, "cycle-time", "1F40", nullptr, 2, 8000},
        {mm, "cycle time", "0x61a8", nullptr, 2, 25000},
        {mm, "cycletime", "2000",
         "Cycle Time is hexadecimal and one of 07D0 (2000), 0FA0 (4000), 1F40 (8000), 4E20 (20000), 61A8 (25000), "
         "2710 (10000), 30D4 (12500), 3A98 (15000), not '2000'", -1, 0},
        {mm, "charge-pump-stages", "3", nullptr, 5, 0x00328014},
        {mm, "chargepumpstages", "2", "Charge Pump Stages is 1, 3 or 6, not '2'", -1, 0},
        {mm, "vwindow", "5", nullptr, 5, 0x00324005},
        {mm, "VWindow", "64", "VWindow needs a whole number from 0 to 63, not '64'", -1, 0},
        {mm, "filter", "4", nullptr, 5, 0x00324094},
        {mm, "filter", "1", "Filter is 0, 2, 4 or 8, not '1'", -1, 0},
    };
    // Cycle time is read as hex, with or without 0x and in either case, so "2000" means 0x2000,
    // which is no listed time. An offset of 3000000 mm is refused because 3e9 um exceeds 32 bits.
    for (const auto& c : cases) {
        // Every case starts from config word 0x00324014, so accepted entries show which bits they
        // replace: pump 3 sets byte 0x80, VWindow 5 sets the low six bits, and filter 4 sets 0x80
        // over VWindow 0x14.
        FactoryParams p = readBack({123456, 1000, 2000, 283000, 0, 0x00324014}, c.unit);
        // Names match regardless of letter case, spaces and hyphens, so "Serial Number",
        // "serial-number" and "serialnumber" find the same row.
        const int row = p.rowByName(c.name);
        ASSERT_NE(row, -1) << c.name;
        const auto problem = p.enter(row, c.entry);
        if (c.problem) {
            EXPECT_EQ(problem.value_or("accepted"), c.problem);
            EXPECT_EQ(p.valueToWrite(0), 123456) << "a refused entry changes nothing";
            EXPECT_EQ(p.valueToWrite(5), 0x00324014) << "a refused entry changes nothing";
        } else {
            EXPECT_EQ(problem.value_or(""), "") << c.name << " " << c.entry;
            EXPECT_EQ(p.valueToWrite(c.step), c.written) << c.name << " " << c.entry;
        }
    }
    // Only a full name counts: a prefix of Charge Pump Stages finds no row, and neither does an
    // empty name.
    EXPECT_EQ(params().rowByName("chargepump"), -1);
    EXPECT_EQ(params().rowByName(""), -1);
}

}  // namespace
