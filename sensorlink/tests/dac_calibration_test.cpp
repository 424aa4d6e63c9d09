// The DAC calibration without a window: the types a configuration word
// selects, DAC 2 following DAC 1, the checks of the entries and the writes.
#include "sensorlink/dac_calibration.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace sensorlink;

namespace {

using Writes = std::vector<FieldWrite>;

// Each word is cast to int32_t, so words with bit 31 set, such as 0xAB22C0D4, arrive negative;
// only bits 16-23 decide. In every case the low nibble of that byte picks DAC 1 and the high
// nibble picks DAC 2. For example, 0x22 gives a current DAC 1 and a DAC 2 of 0x20. But 0x23 pairs
// that 0x20 with a unipolar DAC 1, which gives no DAC 2 item. With no DAC 1 item (0x27), an active
// DAC 2 gets none either, while an inactive one still shows (0x17).
TEST(DacCalibration, TheConfigurationWordSelectsTypesOnlyWhereTheListsHaveThem) {
    struct Case {
        uint32_t word;
        std::optional<int> dac1, dac2;
    };
    const Case cases[] = {
        {0x00120000, kDacCurrent, kDac2Inactive},
        {0xAB22C0D4, kDacCurrent, 0x20},
        {0x00440000, kDacVoltageBipolar, 0x40},
        {0x00330000, kDacVoltageUnipolar, 0x30},
        {0x00230000, kDacVoltageUnipolar, std::nullopt},  // DAC 2 of another type than DAC 1: no item
        {0x00170000, std::nullopt, kDac2Inactive},        // type 7: no item
        {0x00270000, std::nullopt, std::nullopt},
        {0x00000012, std::nullopt, std::nullopt},  // the types sit in bits 16-23 only
    };
    for (const auto& c : cases) {
        const DacTypes types = dacTypesOfConfiguration(static_cast<int32_t>(c.word));
        EXPECT_EQ(types.dac1, c.dac1) << std::hex << c.word;
        EXPECT_EQ(types.dac2, c.dac2) << std::hex << c.word;
    }
    // Both voltage types, bipolar and unipolar, map to the same output kind; of the three types
    // only the current type gives OutputKind::Current.
    EXPECT_EQ(dacOutputKind(kDacCurrent), OutputKind::Current);
    EXPECT_EQ(dacOutputKind(kDacVoltageBipolar), OutputKind::Voltage);
    EXPECT_EQ(dacOutputKind(kDacVoltageUnipolar), OutputKind::Voltage);
}

// Each DAC 2 list starts with the inactive item {140, 0x10} and adds at most the one item of DAC
// 1's type; with no DAC 1 type the inactive item stands alone.
TEST(DacCalibration, DacTwoIsInactiveOrOfDacOnesType) {
    EXPECT_EQ(dac2TypeItems(kDacCurrent), (std::vector<DacTypeItem>{{140, 0x10}, {136, 0x20}}));
    EXPECT_EQ(dac2TypeItems(kDacVoltageUnipolar), (std::vector<DacTypeItem>{{140, 0x10}, {137, 0x30}}));
    EXPECT_EQ(dac2TypeItems(kDacVoltageBipolar), (std::vector<DacTypeItem>{{140, 0x10}, {138, 0x40}}));
    EXPECT_EQ(dac2TypeItems(std::nullopt), (std::vector<DacTypeItem>{{140, 0x10}}));

    struct Change {
        std::optional<int> dac2Before;
        int newDac1;
        std::optional<int> dac2After;
    };
    // An active DAC 2 follows DAC 1 to its new type, so 0x20 becomes 0x40 when DAC 1 turns
    // bipolar. An inactive DAC 2 stays inactive, and no selection stays none.
    const Change changes[] = {
        {0x20, kDacVoltageBipolar, 0x40},
        {0x40, kDacVoltageUnipolar, 0x30},
        {0x30, kDacCurrent, 0x20},
        {kDac2Inactive, kDacVoltageBipolar, kDac2Inactive},
        {std::nullopt, kDacCurrent, std::nullopt},
    };
    for (const auto& c : changes)
        EXPECT_EQ(dac2TypeAfterChange(c.dac2Before, c.newDac1), c.dac2After)
            << c.dac2Before.value_or(-1) << " -> " << c.newDac1;
}

TEST(DacCalibration, ReadFieldsAndTheirTexts) {
    const uint8_t fields[] = {0x1D, 0x06, 0x07, 0x12, 0x13};
    // Steps 0 to 4 map in order to the five fields that dacCalibrationWrites writes. The indexes
    // one below and one past that range both give 0xFF.
    for (int step = 0; step < kDacCalibrationSteps; ++step) EXPECT_EQ(dacCalibrationField(step), fields[step]) << step;
    EXPECT_EQ(dacCalibrationField(-1), 0xFF);
    EXPECT_EQ(dacCalibrationField(5), 0xFF);

    // Thousandths are printed with exactly three decimals and a leading minus when negative: 1
    // gives 0.001, and 10250 gives 10.250.
    const std::pair<int32_t, const char*> texts[] = {
        {4000, "4.000"}, {20000, "20.000"}, {-10000, "-10.000"}, {0, "0.000"}, {1, "0.001"}, {10250, "10.250"}};
    for (const auto& [milli, text] : texts) EXPECT_EQ(calibrationPointText(milli), text) << milli;
}

// The checks run in a fixed order: DAC 1 type, then DAC 2 type, then the four points. The refusal
// names only the first gap. Every refusal carries 179 and differs only in the control to focus.
TEST(DacCalibration, ApplyRefusesTheFirstMissingEntry) {
    const DacCalibrationEntries full{kDacCurrent, kDac2Inactive, {"4", "20", "4", "20"}};
    struct Case {
        const char* what;
        DacCalibrationEntries entries;
        DacControl focus;
    };
    // An emptied point text counts as a missing entry.
    auto without = [&](int point) {
        DacCalibrationEntries e = full;
        e.points[point].clear();
        return e;
    };
    DacCalibrationEntries noLists = full;
    noLists.dac1Type.reset();
    noLists.dac2Type.reset();
    DacCalibrationEntries noDac2 = full;
    noDac2.dac2Type.reset();
    DacCalibrationEntries dac2AndPoint = without(0);
    dac2AndPoint.dac2Type.reset();
    const Case cases[] = {
        {"no lists", noLists, DacControl::Dac1Type},
        {"no DAC 2 type", noDac2, DacControl::Dac2Type},
        {"DAC 2 type before a point", dac2AndPoint, DacControl::Dac2Type},
        {"DAC 1 at minimum", without(0), DacControl::Dac1AtMin},
        {"DAC 1 at maximum", without(1), DacControl::Dac1AtMax},
        {"DAC 2 at minimum", without(2), DacControl::Dac2AtMin},
        {"DAC 2 at maximum", without(3), DacControl::Dac2AtMax},
    };
    for (const auto& c : cases) {
        // A default reading is enough here: every refusal below comes from the entries.
        const auto result = dacCalibrationWrites(c.entries, DacCalibrationReading{});
        ASSERT_TRUE(std::holds_alternative<DacRefusal>(result)) << c.what;
        EXPECT_EQ(std::get<DacRefusal>(result), (DacRefusal{179, c.focus})) << c.what;
    }
}

// Writes come in a fixed order: configuration field 0x1D, then the points to 0x06 and 0x07 for DAC
// 1 and to 0x12 and 0x13 for DAC 2. Points are decimal text scaled to thousandths, so 19.5 gives
// 19500 and 0.0019 truncates to 1. The configuration keeps the read word's low 16 bits, puts the
// two types in bits 16-23 and clears bits 24-31. For example, 0xFFFF1234 with unipolar types
// becomes 0x00331234.
TEST(DacCalibration, ApplyWritesTheTypesAndThePoints) {
    struct Case {
        DacCalibrationEntries entries;
        uint32_t configuration;
        Writes writes;
    };
    const Case cases[] = {
        // DAC 2 made inactive: the low 16 bits kept, bits 24-31 cleared.
        {{kDacCurrent, kDac2Inactive, {"4.000", "20.000", "3.998", "19.5"}},
         0xAB22C0D4,
         {{0x1D, 0x0012C0D4}, {0x06, 4000}, {0x07, 20000}, {0x12, 3998}, {0x13, 19500}}},
        // Negative volts truncate toward zero; 1.005 stays 1005 although 1.005 * 1000 falls below it.
        {{kDacVoltageBipolar, 0x40, {"-10.0005", "10.000", "-9.9999", "1.005"}},
         0x00000000,
         {{0x1D, 0x00440000}, {0x06, -10000}, {0x07, 10000}, {0x12, -9999}, {0x13, 1005}}},
        // Numbers are not checked further: text that is no number gives 0.
        {{kDacVoltageUnipolar, 0x30, {"abc", "10", "0", "0.0019"}},
         0xFFFF1234,
         {{0x1D, 0x00331234}, {0x06, 0}, {0x07, 10000}, {0x12, 0}, {0x13, 1}}},
    };
    for (const auto& c : cases) {
        // Points read as 0: entries that give 0 are written as they are.
        const DacCalibrationReading reading{static_cast<int32_t>(c.configuration), 0, 0, 0, 0};
        const auto result = dacCalibrationWrites(c.entries, reading);
        ASSERT_TRUE(std::holds_alternative<Writes>(result)) << std::hex << c.configuration;
        EXPECT_EQ(std::get<Writes>(result), c.writes) << std::hex << c.configuration;
    }
}

// What the user left as the read showed it is written with the value read:
// types left alone keep the whole configuration word, bits 24-31 too.
TEST(DacCalibration, ApplyKeepsWhatTheUserLeftAsRead) {
    // The read word carries 0x12 in bits 16-23, which matches the shown current DAC 1 with an
    // inactive DAC 2, and its points equal the shown texts. So only changed entries differ from
    // the reading. A new point of 20 writes 20000 while the other three keep the numbers read, and
    // a DAC 2 of 0x20 rewrites the word as 0x0022C0D4.
    const DacCalibrationReading reading{static_cast<int32_t>(0xAB12C0D4), 3998, 20001, 4000, 19999};
    const DacCalibrationEntries shown{kDacCurrent, kDac2Inactive, {"3.998", "20.001", "4.000", "19.999"}};
    struct Case {
        const char* name;
        DacCalibrationEntries entries;
        Writes writes;
    };
    DacCalibrationEntries point = shown;
    point.points[3] = "20";
    DacCalibrationEntries type = shown;
    type.dac2Type = 0x20;
    const Case cases[] = {
        {"nothing changed", shown,
         {{0x1D, static_cast<int32_t>(0xAB12C0D4)}, {0x06, 3998}, {0x07, 20001}, {0x12, 4000}, {0x13, 19999}}},
        {"a point changed", point,
         {{0x1D, static_cast<int32_t>(0xAB12C0D4)}, {0x06, 3998}, {0x07, 20001}, {0x12, 4000}, {0x13, 20000}}},
        {"DAC 2 made a current output", type,
         {{0x1D, 0x0022C0D4}, {0x06, 3998}, {0x07, 20001}, {0x12, 4000}, {0x13, 19999}}},
    };
    for (const auto& c : cases) {
        const auto result = dacCalibrationWrites(c.entries, reading);
        ASSERT_TRUE(std::holds_alternative<Writes>(result)) << c.name;
        EXPECT_EQ(std::get<Writes>(result), c.writes) << c.name;
    }
}

// The drive value puts the DAC number above the low 16 bits and 0 or 0xFFFF below them, so DAC 2
// at maximum gives 0x2FFFF. Each DAC 2 setup field is its DAC 1 field plus 0x0C (0x08 becomes
// 0x14). The same step separates the calibration points 0x06 and 0x07 from 0x12 and 0x13.
TEST(DacCalibration, DriveValuesAndTheManualSetup) {
    EXPECT_EQ(dacDriveWrite(1, DacLimit::Minimum), (FieldWrite{0x48, 0x10000}));
    EXPECT_EQ(dacDriveWrite(1, DacLimit::Maximum), (FieldWrite{0x48, 0x1FFFF}));
    EXPECT_EQ(dacDriveWrite(2, DacLimit::Minimum), (FieldWrite{0x48, 0x20000}));
    EXPECT_EQ(dacDriveWrite(2, DacLimit::Maximum), (FieldWrite{0x48, 0x2FFFF}));

    EXPECT_EQ(manualCalibrationSetupWrites(1),
              (Writes{{0x08, 0}, {0x09, 65535}, {0x04, 0}, {0x05, 0}}));
    EXPECT_EQ(manualCalibrationSetupWrites(2),
              (Writes{{0x14, 0}, {0x15, 65535}, {0x10, 0}, {0x11, 0}}));
}

}  // namespace
