/*
 * Checks the two tables built from the nine raw values read from the sensor, and their text
 * rendering. The outputs table has a hardware-type row and a configuration row per output; the
 * sensor table has eight rows covering identity, length, scaling, timing, offset and charge pump.
 * Lengths appear in millimetres or inches as asked, and scaling factor and cycle time in
 * hexadecimal. Rendering puts each table under its title and lines each row's value and unit up
 * under the heading's columns.
 */
#include "sensor_info_table.h"

#include <gtest/gtest.h>

#include <sstream>

using sensorlink::LengthUnit;
using tavrix::InfoRow;
using tavrix::SensorInfoValues;

namespace {

// In read order: 0x1D, 0x0A, 0x16, 0x19, 0x47, 0x1A, 0x1B, 0x1C, 0x1E.
SensorInfoValues values(int32_t global, int32_t config1, int32_t config2, int32_t length, int32_t offset) {
    // Fixes serial number 123456, firmware 203, scaling factor 283000 and cycle time 2000, so only
    // the output codes, length and offset vary between tests.
    return {global, config1, config2, 123456, 203, length, 283000, 2000, offset};
}

// The label is checked first, and the other checks print it so a failure names its row.
void expectRow(const InfoRow& row, const char* label, const char* value, const char* unit) {
    EXPECT_EQ(row.label, label);
    EXPECT_EQ(row.value, value) << label;
    EXPECT_EQ(row.unit, unit) << label;
}

}  // namespace

TEST(SensorInfoTable, RowsCarryTheLabelsValuesAndUnitsOfTheView) {
    // Current output 1, unipolar voltage output 2, one charge pump stage.
    const auto t = tavrix::sensorInfoTables(values(0x00324014, 0x00010101, 0x00020102, 1000, 1500), LengthUnit::Millimetres);
    ASSERT_EQ(t.outputs.size(), 4u);
    ASSERT_EQ(t.sensor.size(), 8u);
    expectRow(t.outputs[0], "Output 1 Hardware Type", "Current (20mA)", "");
    expectRow(t.outputs[1], "Output 1 Configuration", "Position - Magnet 1", "");
    expectRow(t.outputs[2], "Output 2 Hardware Type", "Voltage, Unipolar (+10 VDC)", "");
    expectRow(t.outputs[3], "Output 2 Configuration", "Position - Magnet 2", "");
    expectRow(t.sensor[0], "Serial Number", "123456", "");
    expectRow(t.sensor[1], "Firmware Version", "203", "");
    expectRow(t.sensor[2], "Length", "1000.0", "mm");
    // 283000 in hexadecimal is 45178; cycle time 2000 is 07D0, padded to four digits.
    expectRow(t.sensor[3], "Scaling Factor", "45178", "hexadecimal");
    // 8.97527 uS/in is the time one inch takes at 2830 m/s: 25.4 mm / 2830 m/s.
    expectRow(t.sensor[4], "Gradient", "8.97527 (2830.00)", "uS/in (m/s)");
    expectRow(t.sensor[5], "Cycle Time", "07D0", "hexadecimal");
    // The raw offset counts thousandths, so 1500 becomes 1.500 mm.
    expectRow(t.sensor[6], "Offset", "1.500", "mm");
    expectRow(t.sensor[7], "Charge Pump Stages", "1 Stage", "");
}

TEST(SensorInfoTable, InchesAndUnknownCodes) {
    // No hardware fitted, bipolar output 2, charge pump byte 0x41 (no stage text).
    const auto t = tavrix::sensorInfoTables(values(0x00404114, 0x0000, 0x0203, 1000, 25400), LengthUnit::Inches);
    expectRow(t.outputs[0], "Output 1 Hardware Type", "None", "");
    expectRow(t.outputs[1], "Output 1 Configuration", "Inactive", "");
    expectRow(t.outputs[2], "Output 2 Hardware Type", "Voltage, Bipolar (+/- 10 VDC)", "");
    expectRow(t.outputs[3], "Output 2 Configuration", "Velocity With Direction - Unknown Magnet", "");
    // 1000 mm is 39.37 in, shown with one decimal as 39.4. The raw offset 25400 is 25.4 mm,
    // exactly 1.000 in.
    expectRow(t.sensor[2], "Length", "39.4", "in");
    expectRow(t.sensor[6], "Offset", "1.000", "in");
    // A charge pump code with no stage text gives an empty value, not an error.
    expectRow(t.sensor[7], "Charge Pump Stages", "", "");
}

TEST(SensorInfoTable, RenderingPutsEachTableUnderItsTitleWithAlignedColumns) {
    const auto t = tavrix::sensorInfoTables(values(0x00324014, 0x00010101, 0x00020102, 1000, 0), LengthUnit::Millimetres);
    const std::string text = tavrix::renderSensorInfo(t);
    const auto outputTitle = text.find("Output Configuration\n");
    const auto sensorTitle = text.find("Sensor Configuration\n");
    ASSERT_NE(outputTitle, std::string::npos) << text;
    ASSERT_NE(sensorTitle, std::string::npos) << text;
    EXPECT_LT(outputTitle, sensorTitle);

    // Rows start their value and unit in the heading's columns.
    std::istringstream lines(text);
    std::size_t valueColumn = std::string::npos, unitColumn = std::string::npos;
    int rows = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Data Item") != std::string::npos) {
            valueColumn = line.find("Value");
            unitColumn = line.find("Unit");
            continue;
        }
        // No rendered line may end in blanks, including rows whose unit cell is empty.
        EXPECT_TRUE(line.empty() || line.back() != ' ') << "trailing blanks: '" << line << "'";
        // Only rows that have a unit are checked, so the unit column can be found on each.
        for (const InfoRow* row : {&t.sensor[2], &t.sensor[4], &t.sensor[6]}) {
            if (line.find(row->label) == std::string::npos) continue;
            ++rows;
            EXPECT_EQ(line.find(row->value), valueColumn) << line;
            // The unit is searched for only after the value, so earlier text on the line cannot
            // match it.
            EXPECT_EQ(line.find(row->unit, valueColumn + row->value.size()), unitColumn) << line;
        }
    }
    // Each of the three labels must turn up on exactly one line.
    EXPECT_EQ(rows, 3);
}
