#pragma once
// The backup file: the one text form in which a sensor's parameters are kept
// on disk. A backup writes it (backupFileText); every restore reads it with
// readBackupText, strictly, before anything goes to the sensor: the field
// setup program's, the tavrix tool's, and the restore engine's own.
//
// The form, as the backup writes it:
//   ~~~TAVRIXANALOG_BACKUP_FILE~~~
//   01:00000000
//   ...                      one line "FF:VVVVVVVV" per field of the backup set
// with CR LF line ends. Read, a file must have the header as its first line
// and then only lines of two hexadecimal digits (the field), a colon and
// eight hexadecimal digits (the value, two's complement), in either letter
// case, each field of the backup set at most once, in any order. Lines may
// end with CR LF or LF, the last one with nothing; blank lines may follow
// the last field line (editors add them), but a blank line before a field
// line is refused: a file with a gap in it has been edited or joined, and a
// restore cannot tell what was meant. A file may lack fields of the set
// (`missing`): whoever restores it decides what those fields get.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sensorlink/field_difference.h"

namespace sensorlink {

inline constexpr const char* kBackupFileHeader = "~~~TAVRIXANALOG_BACKUP_FILE~~~";
// The largest backup file read: far beyond any file of the form above
// (28 lines of at most 32 bytes), far below what could exhaust memory.
inline constexpr std::size_t kMaxBackupFileBytes = 1 << 20;

// Why a file is refused.
enum class BackupFileFault {
    Empty,             // no byte at all
    NotTheHeader,      // the first line is not the header
    CutOff,            // the file ends inside a field line
    NotAFieldLine,     // a line that is not "FF:VVVVVVVV": a missing colon, a digit that is not hexadecimal, ...
    BlankLine,         // a blank line with field lines after it
    FieldNotRestored,  // a field outside the backup set: a restore never writes it
    FieldTwice,        // a field named on two lines
};

struct BackupFileProblem {
    BackupFileFault fault = BackupFileFault::Empty;
    std::size_t line = 0;       // the line refused, counted from 1; 0 for an empty file
    std::string shown;          // that line as a message shows it: quoted, printable ASCII, long lines cut
    uint8_t field = 0;          // FieldNotRestored, FieldTwice: the field the line names
    std::size_t firstLine = 0;  // FieldTwice: the line that named the field first
};

// What was wrong, naming the line by number and text:
// "line 9 '05:00000001': field 0x05 (DAC Gain - Chan 1) appears twice, in lines 3 and 9".
std::string describeBackupFileProblem(const BackupFileProblem& problem);

struct BackupFileReading {
    // Set when the file is refused; values and missing are empty then.
    std::optional<BackupFileProblem> problem;
    // The value of each field the file names.
    FieldValues values;
    // The fields of the backup set the file lacks, in set order.
    std::vector<uint8_t> missing;

    bool accepted() const { return !problem.has_value(); }
    // describeBackupFileProblem of the problem; empty when accepted.
    std::string problemText() const;
};

// Reads the text of a backup file by the rules above.
BackupFileReading readBackupText(std::string_view text);

// The text of a backup file holding `values`: the header, then a line for
// each field of the backup set that `values` holds, in set order ("%02X:%08X",
// CR LF). A field outside the set is not written: no restore would take it.
std::string backupFileText(const FieldValues& values);

}  // namespace sensorlink
