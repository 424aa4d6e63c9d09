// Fuzz target: the one reader of backup files. On any text it returns; a
// refusal names a line the text has and says so in printable text. What it
// accepts holds only fields a restore writes, names as missing exactly the
// fields of the backup set it lacks, and comes back the same when the backup
// writer writes those values and the reader reads them again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sensorlink/backup_file.h"
#include "sensorlink/field_catalogue.h"

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

bool isPrintable(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    return true;
}

// The lines a reader can name: one more than the line ends, at most.
std::size_t lineCount(std::string_view text) {
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const sensorlink::BackupFileReading reading = sensorlink::readBackupText(text);
    if (!reading.accepted()) {
        const std::string reason = reading.problemText();
        require(!reason.empty() && isPrintable(reason));
        require(reading.problem->line <= lineCount(text));
        require((reading.problem->line == 0) == text.empty());
        require(reading.values.empty() && reading.missing.empty());
        return 0;
    }

    std::size_t lacking = 0;
    for (const uint8_t field : sensorlink::backupFieldSet()) {
        if (reading.values.count(field) != 0) continue;
        require(lacking < reading.missing.size() && reading.missing[lacking] == field);
        ++lacking;
    }
    require(lacking == reading.missing.size());
    require(reading.values.size() + reading.missing.size() == sensorlink::backupFieldSet().size());

    const sensorlink::BackupFileReading again = sensorlink::readBackupText(sensorlink::backupFileText(reading.values));
    require(again.accepted() && again.values == reading.values && again.missing == reading.missing);
    return 0;
}
