/*
 * Lists how a parameter file's values differ from the sensor's over the backup field set.
 */
#include "sensorlink/parameter_file.h"

#include "sensorlink/field_catalogue.h"

namespace sensorlink {

std::vector<FieldDifference> restoreDifferences(const FieldValues& file, const FieldValues& sensor) {
    return fieldDifferences(backupFieldSet(), file, sensor);
}

}  // namespace sensorlink
