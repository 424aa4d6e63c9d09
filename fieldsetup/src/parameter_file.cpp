/*
 * Reads a parameter file into a map of field values with the same text reader the backup object
 * uses, and lists the fixed fields such a file carries.
 */
#include "parameter_file.h"

#include "platform/whole_file.h"
#include "sensorlink/backup_file_reading.h"
#include "sensorlink/tavrix_analog_backup_restore.h"

namespace fieldsetup {

const std::array<uint8_t, 27>& backupSetFields() {
    static const std::array<uint8_t, 27> fields = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                                                   0x0A, 0x0B, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13,
                                                   0x14, 0x15, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E};
    return fields;
}

std::optional<FieldValues> readParameterFile(const std::string& path) {
    std::string content;
    // A file that cannot be read within the backup object's size limit gives nothing, as does text
    // that the reader below rejects.
    if (platform::readWholeFile(path, TavrixAnalogBackupRestore::kMaxFileBytes, content) != 0) return std::nullopt;
    FieldValues values;
    const bool read = sensorlink::readBackupText(
        content, [&values](uint8_t field, int32_t value) { values[field] = static_cast<uint32_t>(value); });
    if (!read) return std::nullopt;
    return values;
}

}  // namespace fieldsetup
