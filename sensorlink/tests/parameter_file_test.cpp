// The sensor's values after a restore compared with the file restored.
#include "sensorlink/parameter_file.h"

#include <gtest/gtest.h>

#include "sensorlink/field_catalogue.h"

namespace {

using sensorlink::FieldValues;
using Differences = std::vector<sensorlink::FieldDifference>;

TEST(RestoreDifferences, NameEveryBackupFieldTheSensorHoldsOtherwiseInSetOrder) {
    // The file lists its fields out of order and holds 0x30, which the cases treat as outside the
    // backup set. Differences come out in the set's order, each as field, file value and sensor
    // value.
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
    // Only a field present in the backup set, the file and the sensor values alike is compared; a
    // field missing on either side is skipped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sensorlink::restoreDifferences(file, c.sensor), c.expected);
    }
}

}  // namespace
