/*
 * Checks the field catalogue, the DAC count conversions and the sensor-info text formatting as
 * plain functions, with no device or wire involved; each test compares library results with
 * expected values written out or built in place.
 */
#include <gtest/gtest.h>

#include <set>

#include "sensorlink/dac_conversion.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/sensor_info.h"

using namespace sensorlink;

// The three runs hold 11, 11 and 5 fields, 27 in all, skipping 0x0C, 0x18 and 0x19.
TEST(FieldCatalogue, BackupSetIsTheTwentySevenParameterFieldsInOrder) {
    std::vector<uint8_t> expected;
    for (uint8_t f = 0x01; f <= 0x0B; ++f) expected.push_back(f);
    for (uint8_t f = 0x0D; f <= 0x17; ++f) expected.push_back(f);
    for (uint8_t f = 0x1A; f <= 0x1E; ++f) expected.push_back(f);
    EXPECT_EQ(backupFieldSet(), expected);
}

TEST(FieldCatalogue, NumbersAreUniqueAndOutputTwoMirrorsOutputOne) {
    std::set<uint8_t> seen;
    for (const auto& f : fieldCatalogue()) EXPECT_TRUE(seen.insert(f.number).second) << int(f.number);
    // Each output-one field f has a twin at f + 0x0C whose name differs only in its last
    // character, as with 0x01 and 0x0D.
    for (uint8_t f = 0x01; f <= 0x0B; ++f) {
        std::string one = findField(f)->name, two = findField(f + 0x0C)->name;
        EXPECT_EQ(one.substr(0, one.size() - 1), two.substr(0, two.size() - 1));
    }
}

TEST(FieldCatalogue, NamesAreFoundWhateverTheirSpelling) {
    struct Case {
        const char* text;
        int number;  // -1: not found
    };
    // The cases expect case, spaces, underscores and dashes to be ignored, so three spellings all
    // find 0x19, while empty or dash-only text finds nothing.
    const Case cases[] = {{"Serial Number", 0x19},  {"serialnumber", 0x19}, {"SERIAL_NUMBER", 0x19},
                          {"Start Pos - Chan 2", 0x0D}, {"startposchan1", 0x01}, {"Save EEPROM to User Space", 0x44},
                          {"no such field", -1},    {"", -1},               {"---", -1}};
    for (const auto& c : cases) {
        const FieldInfo* f = findFieldByName(c.text);
        EXPECT_EQ(f ? f->number : -1, c.number) << c.text;
    }
}

TEST(FieldCatalogue, CommandFieldsCarryTheirFixedValuesAndReplyTimes) {
    EXPECT_EQ(findCommandField(0x41)->value, 0x5A455751);
    EXPECT_EQ(findCommandField(0x42)->value, 0x5A455751);
    EXPECT_EQ(findCommandField(0x50)->value, 0x5A455751);
    EXPECT_EQ(findCommandField(0x43)->value, 0);
    EXPECT_EQ(findCommandField(0x44)->replyTimeMs, 2000u);
    EXPECT_EQ(findCommandField(0x40)->replyTimeMs, 100u);
    EXPECT_FALSE(findCommandField(0x1A).has_value());
}

TEST(DacConversion, CountsAndOutputsConvertBothWays) {
    // Counts map linearly over 65536 steps from low to high: with ends 0 and 10000, 32768 counts
    // give 10000 * 32768 / 65536 = 5000.
    EXPECT_DOUBLE_EQ(dacCountsToOutput(0, 10000, 32768), 5000.0);
    EXPECT_DOUBLE_EQ(dacCountsToOutput(4000, 20000, 0), 4000.0);
    EXPECT_DOUBLE_EQ(dacCountsToOutput(-10000, 10000, 65535), 10000 - 20000 / 65536.0);
    struct Case {
        int low, high;
        double output;
        uint16_t counts;
    };
    // The cases expect the top end to give 0 and a value just below low to give 65535. Reversed
    // ends also work: (2500 - 10000) / (0 - 10000) * 65536 = 49152.
    const Case cases[] = {
        {0, 10000, 5000.0, 32768}, {0, 10000, 9999.99, 65535}, {0, 10000, 10000.0, 0},
        {0, 10000, -0.2, 65535},   {4000, 20000, 4000.0, 0},    {10000, 0, 2500.0, 49152},
        // No count exists when both ends are equal, or far outside 32 bits.
        {5000, 5000, 5000.0, 0},   {0, 1, 1e12, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outputToDacCounts(c.low, c.high, c.output), c.counts) << c.low << " " << c.high << " " << c.output;
}

// The hardware types: hardware_configuration_test.cpp.
TEST(SensorInfoDecoding, OutputConfigurationsAndChargePump) {
    EXPECT_EQ(chargePumpText(0x00224000), sid::kOneStage);
    EXPECT_EQ(chargePumpText(0x8000), sid::kThreeStages);
    EXPECT_EQ(chargePumpText(0xC000), sid::kSixStages);
    EXPECT_EQ(chargePumpText(0x4100), 0);

    struct Case {
        uint32_t config;
        int function, magnet;
    };
    // The cases pair the second byte with the function and the low byte with the magnet; function
    // code 04 reads as inactive and magnet 03 as unknown.
    const Case cases[] = {{0x0000, sid::kInactive, 0},
                          {0x0102, sid::kPosition, sid::kMagnet2},
                          {0x0203, sid::kVelocityWithDirection, sid::kUnknownMagnet},
                          {0x0301, sid::kVelocityWithoutDirection, sid::kMagnet1},
                          {0x0401, sid::kInactive, sid::kMagnet1}};
    for (const auto& c : cases) {
        const auto t = outputConfigurationText(c.config);
        EXPECT_EQ(t.functionText, c.function) << std::hex << c.config;
        EXPECT_EQ(t.magnetText, c.magnet) << std::hex << c.config;
    }
}

TEST(SensorInfoDecoding, NumbersInMillimetresAndInches) {
    // Lengths are in millimetres: 1000 / 25.4 = 39.37 gives "39.4". Offsets are in thousandths of
    // a millimetre: 25400 is 1.000 inch and -1500 is -1.500 mm.
    EXPECT_EQ(formatLength(1000, LengthUnit::Millimetres), "1000.0");
    EXPECT_EQ(formatLength(1000, LengthUnit::Inches), "39.4");
    EXPECT_EQ(formatOffset(25400, LengthUnit::Inches), "1.000");
    EXPECT_EQ(formatOffset(-1500, LengthUnit::Millimetres), "-1.500");
    // 283000 is 0x45178, so values wider than four digits are not cut, while 2000 (0x7D0) is
    // padded to four.
    EXPECT_EQ(formatHex4(283000), "45178");
    EXPECT_EQ(formatHex4(2000), "07D0");
    // The bracketed figure is the value divided by 100, and the first figure divides by the value,
    // hence "inf" at 0.
    EXPECT_EQ(formatGradient(283000), "8.97527 (2830.00)");
    EXPECT_EQ(formatGradient(0), "inf (0.00)");
    EXPECT_EQ(formatSerialOrVersion(-5), "-5");
}
