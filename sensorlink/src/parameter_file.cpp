#include "sensorlink/parameter_file.h"

#include "platform/whole_file.h"
#include "sensorlink/backup_file_reading.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/tavrix_analog_backup_restore.h"

namespace sensorlink {

std::optional<FieldValues> readParameterFile(const std::string& path) {
    std::string content;
    if (platform::readWholeFile(path, TavrixAnalogBackupRestore::kMaxFileBytes, content) != 0) return std::nullopt;
    return parameterValues(content);
}

std::optional<FieldValues> parameterValues(const std::string& text) {
    FieldValues values;
    const bool read =
        readBackupText(text, [&values](uint8_t field, int32_t value) { values[field] = static_cast<uint32_t>(value); });
    if (!read) return std::nullopt;
    return values;
}

bool lacksBackupFields(const FieldValues& values) {
    for (const uint8_t field : backupFieldSet())
        if (values.count(field) == 0) return true;
    return false;
}

std::vector<FieldDifference> restoreDifferences(const FieldValues& file, const FieldValues& sensor) {
    return fieldDifferences(backupFieldSet(), file, sensor);
}

}  // namespace sensorlink
