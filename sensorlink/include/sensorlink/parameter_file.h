#pragma once
// What a sensor holds after a restore compared with the file restored (read
// by sensorlink::readBackupText). The field setup program and the tavrix tool
// check a restore with the same comparison.
#include <vector>

#include "sensorlink/field_difference.h"

namespace sensorlink {

// The fields of the backup set, in its order, whose value in `sensor` is not
// the one in `file` (wanted: the file's, held: the sensor's). A field that
// either lacks is not compared: a partial file leaves the sensor's own value
// in place.
std::vector<FieldDifference> restoreDifferences(const FieldValues& file, const FieldValues& sensor);

}  // namespace sensorlink
