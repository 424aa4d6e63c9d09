/*
 * A looser reader: after the header line, each line is split at its first colon, and both parts go
 * through hexToInt to put as field (low eight bits) and value.
 */
#include "sensorlink/backup_file_reading.h"

#include <sstream>

#include "devkit/platform_services.h"
#include "sensorlink/tavrix_analog_backup_restore.h"

namespace sensorlink {

bool readBackupText(const std::string& text, const std::function<void(uint8_t field, int32_t value)>& put) {
    std::istringstream lines(text);
    std::string line;
    auto nextLine = [&]() -> bool {
        if (!std::getline(lines, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    // False at once when the text has no lines or the first line is not the header.
    if (!nextLine() || line != TavrixAnalogBackupRestore::kHeader) return false;
    while (nextLine()) {
        const auto colon = line.find(':');
        // False for a line without a colon, which includes an empty line; put has already been
        // called for the lines before it.
        if (colon == std::string::npos) return false;
        put(static_cast<uint8_t>(Platform::hexToInt(line.substr(0, colon)) & 0xFF),
            static_cast<int32_t>(Platform::hexToInt(line.substr(colon + 1))));
    }
    return true;
}

}  // namespace sensorlink
