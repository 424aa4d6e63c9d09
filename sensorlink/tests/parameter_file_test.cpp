// A parameter file read as the restore reads it, and the sensor's values
// after a restore compared with it.
#include "sensorlink/parameter_file.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"
#include "sensorlink/field_catalogue.h"

namespace {

using sensorlink::FieldValues;
using Differences = std::vector<sensorlink::FieldDifference>;

TEST(RestoreDifferences, NameEveryBackupFieldTheSensorHoldsOtherwiseInSetOrder) {
    const FieldValues file = {{0x1E, 9}, {0x01, 0x100}, {0x04, 0x777}, {0x1D, 0x00120000}, {0x30, 1}};
    const struct {
        const char* name;
        FieldValues sensor;
        Differences expected;
    } cases[] = {
        {"all taken", {{0x01, 0x100}, {0x04, 0x777}, {0x1D, 0x00120000}, {0x1E, 9}}, {}},
        {"two kept, named in the order of the backup set",
         {{0x01, 0x100}, {0x04, 0}, {0x1D, 0x00120000}, {0x1E, 0xFFFFFFFB}},
         {{0x04, 0x777, 0}, {0x1E, 9, 0xFFFFFFFB}}},
        {"a field outside the backup set is not compared", {{0x01, 0x100}, {0x04, 0x777}, {0x1D, 0x00120000}, {0x1E, 9}, {0x30, 2}},
         {}},
        {"a field the sensor values lack is not compared", {{0x01, 0x101}, {0x1E, 9}}, {{0x01, 0x100, 0x101}}},
        {"fields the file lacks keep the sensor's values", {{0x01, 0x100}, {0x02, 5}, {0x04, 0x777}, {0x1D, 0x00120000}, {0x1E, 9}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sensorlink::restoreDifferences(file, c.sensor), c.expected);
    }
}

TEST(ParameterFile, IsReadAsTheRestoreReadsItOrNotAtAll) {
    testsupport::TempDir dir;
    const std::string header = "~~~TAVRIXANALOG_BACKUP_FILE~~~\r\n";
    const auto read = [&](const std::string& text) { return sensorlink::readParameterFile(dir.write("f.dat", text)); };
    // The low byte of the field part names the field; a later line wins.
    EXPECT_EQ(read(header + "04:00000777\r\n11E:FFFFFFFF\n04:00000005"), (FieldValues{{0x04, 5}, {0x1E, 0xFFFFFFFF}}));
    EXPECT_EQ(read(header), FieldValues{});
    EXPECT_FALSE(read("04:00000777\r\n")) << "no header";
    EXPECT_FALSE(read(header + "04 00000777\r\n")) << "a line without its colon";
    EXPECT_FALSE(sensorlink::readParameterFile(dir.file("missing.dat")));
    FieldValues whole;
    for (const uint8_t field : sensorlink::backupFieldSet()) whole[field] = 0;
    EXPECT_FALSE(sensorlink::lacksBackupFields(whole));
    whole.erase(0x1E);
    EXPECT_TRUE(sensorlink::lacksBackupFields(whole));
}

}  // namespace
