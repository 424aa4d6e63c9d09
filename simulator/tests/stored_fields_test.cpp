// "%02X:%08X" field lines and loading them into the model as stored values.
#include <gtest/gtest.h>

#include "sensor_frames.h"
#include "simulator/stored_fields.h"

namespace simulator {
namespace {

struct LineCase {
    const char* name;
    const char* line;
    bool accepted;
    uint8_t number;
    int32_t value;
};

class StoredFieldLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(StoredFieldLine, ParsesOnlyTheFieldForm) {
    const auto& c = GetParam();
    const auto parsed = parseStoredFieldLine(c.line);
    ASSERT_EQ(parsed.has_value(), c.accepted) << c.line;
    if (!parsed) return;
    EXPECT_EQ(parsed->number, c.number);
    EXPECT_EQ(parsed->value, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StoredFieldLine,
    ::testing::Values(LineCase{"Upper", "1B:00000190", true, 0x1B, 0x190},
                      LineCase{"LowerWithCarriageReturn", "1b:0000abcd\r", true, 0x1B, 0xABCD},
                      LineCase{"AllBitsSet", "0A:FFFFFFFF", true, 0x0A, -1},
                      LineCase{"TrailingBlanks", "1E:80000000  ", true, 0x1E, INT32_MIN},
                      LineCase{"Header", "~~~TAVRIXANALOG_BACKUP_FILE~~~", false, 0, 0},
                      LineCase{"Empty", "", false, 0, 0},
                      LineCase{"ShortValue", "1B:0190", false, 0, 0},
                      LineCase{"NoColon", "1B 00000190", false, 0, 0},
                      LineCase{"FieldNotHex", "1G:00000190", false, 0, 0},
                      LineCase{"ValueNotHex", "1B:0000019X", false, 0, 0},
                      LineCase{"ThreeDigitField", "100:00000190", false, 0, 0},
                      LineCase{"LeadingBlank", " 1B:00000190", false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoredFields, BackupFileLoadsAsTheSensorsStoredValues) {
    const std::string backup =
        "~~~TAVRIXANALOG_BACKUP_FILE~~~\r\n"
        "1A:000005DC\r\n"
        "not a field\r\n"
        "\r\n"
        "1c:00000fa0\r\n"
        "1A:000007D0";  // a later line for the same field wins; no line end at the end
    SensorModel model;
    EXPECT_EQ(model.loadStoredFields(backup), 3);
    EXPECT_EQ(model.field(0x1A), 2000);
    EXPECT_EQ(model.field(0x1C), 4000);
    testing::powerCycle(model);
    EXPECT_EQ(model.field(0x1A), 2000);
    EXPECT_EQ(model.userSpaceField(0x1C), 4000);
}

}  // namespace
}  // namespace simulator
