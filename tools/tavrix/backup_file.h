#pragma once
// Backup files as the tool checks them before the sensor is touched, so that
// a bad file is refused with the reason instead of after minutes of traffic.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

struct BackupFileCheck {
    enum Result { Usable, Unreadable, NotABackup };
    Result result = Usable;
    std::string reason;                 // why, when not usable; printable text only
    std::map<uint8_t, int32_t> values;  // when usable: the file's fields, a later line for a field winning
    std::vector<uint8_t> missing;       // when usable: the fields of the backup set it lacks, in set order
};

// The text of a file to restore from: the header as its first line, then
// only lines of two hexadecimal digits, a colon and eight hexadecimal digits,
// as a backup writes them. Lines end with CR LF or LF; the last line may lack
// its line end. Any other line (an empty one too) makes the file unusable:
// the restore would take what it cannot read as 0.
BackupFileCheck checkBackupText(const std::string& text);
// The same for the file at `path`, which must be readable.
BackupFileCheck checkBackupFile(const std::string& path);

// Why a backup cannot be written to `path`, or nothing: the new file is
// written beside the old one in the same folder and renamed over it, and an
// existing file must be writable.
std::optional<std::string> backupPathProblem(const std::string& path);

}  // namespace tavrix
