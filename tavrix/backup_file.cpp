#include "backup_file.h"

#include "devkit/platform_services.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/tavrix_analog_backup_restore.h"
#include "write_target.h"

namespace tavrix {
namespace {

constexpr std::size_t kLineLength = 11;  // "FF:VVVVVVVV"

// The number written by the hexadecimal digits of `text`, or nothing when
// another character is among them.
std::optional<uint32_t> hexNumber(std::string_view text) {
    uint32_t value = 0;
    for (const char c : text) {
        const int digit = Platform::hexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

// The start of a line as a message may show it: quoted, printable ASCII only,
// other bytes (and the backslash) written as escapes.
std::string shown(std::string_view line) {
    constexpr std::size_t kShown = 40;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "'";
    for (const char c : line.substr(0, kShown)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            text += "\\\\";
        else if (byte >= 0x20 && byte < 0x7F)
            text += c;
        else
            text += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    }
    return text + (line.size() > kShown ? "'..." : "'");
}

// The size of a backup file as the engine writes it: the header and one
// "FF:VVVVVVVV" line per field, each with CR LF.
std::size_t backupFileBytes() {
    return std::string_view(TavrixAnalogBackupRestore::kHeader).size() + 2 +
           sensorlink::backupFieldSet().size() * (kLineLength + 2);
}

BackupFileCheck refused(std::string reason) { return {BackupFileCheck::NotABackup, std::move(reason), {}, {}}; }

}  // namespace

BackupFileCheck checkBackupText(const std::string& text) {
    const std::string_view all(text);
    const std::string header = TavrixAnalogBackupRestore::kHeader;
    if (all.empty()) return refused("it is empty");
    BackupFileCheck check;
    std::size_t start = 0;
    for (int number = 1; start < all.size(); ++number) {
        const std::size_t end = all.find('\n', start);
        std::string_view line = all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? all.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (number == 1) {
            if (line != header) return refused("its first line " + shown(line) + " is not " + header);
            continue;
        }
        const std::string where = "line " + std::to_string(number) + " ";
        if (line.empty()) return refused(where + "is empty");
        const auto field = line.size() == kLineLength && line[2] == ':' ? hexNumber(line.substr(0, 2)) : std::nullopt;
        const auto value = field ? hexNumber(line.substr(3)) : std::nullopt;
        if (!value)
            return refused(where + shown(line) +
                           " is not FF:VVVVVVVV (two hexadecimal digits, a colon, eight hexadecimal digits)");
        check.values[static_cast<uint8_t>(*field)] = static_cast<int32_t>(*value);
    }
    for (const uint8_t field : sensorlink::backupFieldSet())
        if (!check.values.contains(field)) check.missing.push_back(field);
    return check;
}

BackupFileCheck checkBackupFile(const std::string& path, InputFile& file) {
    if (const auto problem = readInputFile(path, TavrixAnalogBackupRestore::kMaxFileBytes, file))
        return {BackupFileCheck::Unreadable, *problem, {}, {}};
    return checkBackupText(file.text);
}

std::optional<std::string> backupPathProblem(const std::string& path) {
    return writeTargetProblem(path, backupFileBytes());
}

}  // namespace tavrix
