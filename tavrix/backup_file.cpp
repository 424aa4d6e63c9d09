#include "backup_file.h"

#include "sensorlink/field_catalogue.h"
#include "write_target.h"

namespace tavrix {
namespace {

// The size of a backup file as the engine writes it: a value for every field
// of the backup set.
std::size_t backupFileBytes() {
    sensorlink::FieldValues values;
    for (const uint8_t field : sensorlink::backupFieldSet()) values[field] = 0;
    return sensorlink::backupFileText(values).size();
}

}  // namespace

BackupFileCheck checkBackupFile(const std::string& path, InputFile& file) {
    if (auto problem = readInputFile(path, sensorlink::kMaxBackupFileBytes, file)) return {std::move(problem), {}};
    return {std::nullopt, sensorlink::readBackupText(file.text)};
}

std::optional<std::string> backupPathProblem(const std::string& path) {
    return writeTargetProblem(path, backupFileBytes());
}

}  // namespace tavrix
