#pragma once
// Backup files as the tool checks them before the sensor is touched, so that
// a bad file is refused with the reason instead of after minutes of traffic.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "input_file.h"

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
// The same for the file at `path`, read once into `file` (readInputFile):
// it must be a readable regular file.
BackupFileCheck checkBackupFile(const std::string& path, InputFile& file);

// Why a backup cannot be written to `path`, or nothing, found out as the
// write will meet it: the new file is written beside the file the links of
// `path` lead to and renamed over it (platform::writeFileAtomically), so that
// folder must take a new file of a backup's size, and an existing file must
// be a writable regular file. The system's reasons are named ("Too many
// levels of symbolic links", "No space left on device (folder F)").
std::optional<std::string> backupPathProblem(const std::string& path);

}  // namespace tavrix
