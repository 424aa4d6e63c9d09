// Fuzz target: the tool's check of a restore file against the restore's own
// reading rules. A text the check accepts puts exactly the check's values
// into the field table when the restore reads it, the check names as missing
// exactly the fields of the backup set it lacks, and the values written back
// as a backup are accepted again with the same values. A refusal's reason is
// printable text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "backup_file.h"
#include "sensorlink/backup_file_reading.h"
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

std::string backupText(const std::map<uint8_t, int32_t>& values) {
    std::string text = "~~~TAVRIXANALOG_BACKUP_FILE~~~\r\n";
    for (const auto& [field, value] : values) {
        char line[16];
        std::snprintf(line, sizeof line, "%02X:%08X\r\n", field, static_cast<unsigned>(value));
        text += line;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const tavrix::BackupFileCheck check = tavrix::checkBackupText(text);
    if (check.result != tavrix::BackupFileCheck::Usable) {
        require(!check.reason.empty() && isPrintable(check.reason));
        return 0;
    }

    std::optional<int32_t> table[256];
    require(sensorlink::readBackupText(text, [&](uint8_t field, int32_t value) { table[field] = value; }));
    for (int field = 0; field < 256; ++field) {
        const auto held = check.values.find(static_cast<uint8_t>(field));
        require(held == check.values.end() ? !table[field].has_value() : table[field] == held->second);
    }

    std::size_t lacking = 0;
    for (const uint8_t field : sensorlink::backupFieldSet()) {
        if (check.values.contains(field)) continue;
        require(lacking < check.missing.size() && check.missing[lacking] == field);
        ++lacking;
    }
    require(lacking == check.missing.size());

    const tavrix::BackupFileCheck again = tavrix::checkBackupText(backupText(check.values));
    require(again.result == tavrix::BackupFileCheck::Usable && again.values == check.values);
    return 0;
}
