#pragma once
// A parameter file's values as the restore reads them, and what a sensor
// holds after a restore compared with them. The field setup program and the
// tavrix tool check a restore with the same comparison.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sensorlink/field_difference.h"

namespace sensorlink {

// The values of a parameter file by field, read the way the backup object
// reads them (hexadecimal field and value around a colon, the low byte of the
// field part naming the field, a later line for a field winning); nothing
// when the file cannot be opened or is not a parameter file.
std::optional<FieldValues> readParameterFile(const std::string& path);
// The same for the text of a parameter file read already.
std::optional<FieldValues> parameterValues(const std::string& text);

// True when `values` lacks a field of the backup set.
bool lacksBackupFields(const FieldValues& values);

// The fields of the backup set, in its order, whose value in `sensor` is not
// the one in `file` (wanted: the file's, held: the sensor's). A field that
// either lacks is not compared: a partial file leaves the sensor's own value
// in place.
std::vector<FieldDifference> restoreDifferences(const FieldValues& file, const FieldValues& sensor);

}  // namespace sensorlink
