/*
 * Checks a backup before use and a path before writing one. checkBackupFile reads the file whole,
 * up to the restore's size limit. It then needs the header line and after it only FIELD:VALUE
 * lines in hexadecimal, and returns the first problem with the line's number and start.
 * backupPathProblem refuses a folder, and a folder that cannot be written into.
 */
#include "backup_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/whole_file.h"
#include "sensorlink/tavrix_analog_backup_restore.h"

namespace tavrix {
namespace {

constexpr std::size_t kMaxHexDigits = 8;

// Blanks, 1 to 8 hexadecimal digits, blanks.
bool isHexNumber(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const auto last = text.find_last_not_of(" \t");
    // Trims blanks at both ends, so " 1C " is checked as "1C", while "123456789" is too long.
    const std::string digits = text.substr(first, last - first + 1);
    return digits.size() <= kMaxHexDigits && digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

std::string excerpt(const std::string& line) {
    constexpr std::size_t kShown = 40;
    // For example, a 50-character line shows its first 40 characters, then "...", in quotes.
    return "'" + (line.size() > kShown ? line.substr(0, kShown) + "..." : line) + "'";
}

}  // namespace

BackupFileCheck checkBackupFile(const std::string& path) {
    std::string text;
    if (const int error = platform::readWholeFile(path, TavrixAnalogBackupRestore::kMaxFileBytes, text)) return {BackupFileCheck::Unreadable, std::strerror(error)};
    std::istringstream lines(text);
    std::string line;
    // Lines end with CR LF; a line end of LF alone is read the same way.
    auto next = [&] {
        if (!std::getline(lines, line)) return false;
        // Only one trailing CR goes. A text ending in a line end gives no further empty line,
        // since getline fails at end of input.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    const std::string header = TavrixAnalogBackupRestore::kHeader;
    if (!next()) return {BackupFileCheck::NotABackup, "it is empty"};
    if (line != header) return {BackupFileCheck::NotABackup, "its first line is not " + header};
    for (int number = 2; next(); ++number) {
        const auto colon = line.find(':');
        const std::string where = "line " + std::to_string(number) + " " + excerpt(line);
        if (colon == std::string::npos) return {BackupFileCheck::NotABackup, where + " has no colon"};
        if (!isHexNumber(line.substr(0, colon)) || !isHexNumber(line.substr(colon + 1)))
            return {BackupFileCheck::NotABackup, where + " is not FIELD:VALUE in hexadecimal"};
    }
    return {};
}

std::optional<std::string> backupPathProblem(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return std::string("it is a folder");
    // A bare name such as "b.bak" has no parent, so the current folder is tested.
    const fs::path folder = fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path();
    if (::access(folder.c_str(), W_OK) != 0) return std::string(std::strerror(errno)) + " (folder " + folder.string() + ")";
    return std::nullopt;
}

}  // namespace tavrix
