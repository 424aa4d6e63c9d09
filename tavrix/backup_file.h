#pragma once
// Backup files as the tool checks them before the sensor is touched, so that
// a bad file is refused with the reason instead of after minutes of traffic.
// The rules of the file are the driver's (sensorlink/backup_file.h): the
// tool reads the file once and hands its text to that one reader.
#include <optional>
#include <string>

#include "input_file.h"
#include "sensorlink/backup_file.h"

namespace tavrix {

struct BackupFileCheck {
    // Why the file could not be read ("No such file or directory", "it is a
    // folder, not a regular file"); nothing when it was read into the file.
    std::optional<std::string> unreadable;
    // The reader's verdict on the text read, when it was.
    sensorlink::BackupFileReading reading;
};

// The file to restore from, at `path`, read once into `file` (readInputFile:
// it must be a readable regular file) and then by sensorlink::readBackupText.
BackupFileCheck checkBackupFile(const std::string& path, InputFile& file);

// Why a backup cannot be written to `path`, or nothing, found out as the
// write will meet it: the new file is written beside the file the links of
// `path` lead to and renamed over it (platform::writeFileAtomically), so that
// folder must take a new file of a backup's size, and an existing file must
// be a writable regular file. The system's reasons are named ("Too many
// levels of symbolic links", "No space left on device (folder F)").
std::optional<std::string> backupPathProblem(const std::string& path);

}  // namespace tavrix
