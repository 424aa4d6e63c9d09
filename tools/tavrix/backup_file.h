#pragma once
// Backup files as the tool checks them before the sensor is touched, so that
// a bad file is refused with the reason instead of after minutes of traffic.
#include <optional>
#include <string>

namespace tavrix {

struct BackupFileCheck {
    enum Result { Usable, Unreadable, NotABackup };
    Result result = Usable;
    std::string reason;  // why, when not usable
};

// A file to restore from: readable, the header as its first line, and after
// it only FIELD:VALUE lines of hexadecimal numbers (up to 8 digits each).
// These are the lines the restore accepts (it also takes a line whose
// numbers are not hexadecimal, as 0; the tool refuses those).
BackupFileCheck checkBackupFile(const std::string& path);

// Why a backup cannot be written to `path`, or nothing: the new file is
// written beside the old one in the same folder and renamed over it.
std::optional<std::string> backupPathProblem(const std::string& path);

}  // namespace tavrix
