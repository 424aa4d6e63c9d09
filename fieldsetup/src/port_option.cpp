/*
 * Reads the serial port number that follows the first "/CP:" on the command line.
 */
#include "port_option.h"

#include <cctype>

namespace fieldsetup {
namespace {
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
}  // namespace

std::optional<int> parsePortOption(const std::string& commandLine) {
    const auto at = commandLine.find("/CP:");
    if (at == std::string::npos) return std::nullopt;
    const auto first = at + 4;
    if (first >= commandLine.size()) return std::nullopt;
    // "/CP:7x" gives 7 and "/CP:12" gives 12, while "/CP:x5" gives 0, because a second digit
    // counts only when the first character is a digit.
    int port = isDigit(commandLine[first]) ? commandLine[first] - '0' : 0;
    if (first + 1 < commandLine.size() && isDigit(commandLine[first + 1]) && isDigit(commandLine[first]))
        port = port * 10 + (commandLine[first + 1] - '0');
    return port;
}

}  // namespace fieldsetup
