/*
 * Parses a mode string of four comma-separated fields, baud, parity letter, data bits and stop
 * bits (such as "9600,n,8,1"), into LineSettings, and turns settings back into short text. The
 * parser writes its output only when every field passes its checks.
 */
#include <cctype>
#include <sstream>
#include <vector>

#include "platform/serial_line.h"

namespace platform {

bool parseModeString(const std::string& mode, LineSettings& out) {
    std::vector<std::string> parts;
    std::stringstream in(mode);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    // The size test comes first, so mode.back() is never reached on an empty string, which splits
    // into zero parts.
    if (parts.size() != 4 || mode.back() == ',') return false;  // getline drops a trailing empty field
    // std::stoul alone would take a sign or leading blanks ("-4800" as a huge rate).
    const auto allDigits = [](const std::string& p) {
        return !p.empty() && p.find_first_not_of("0123456789") == std::string::npos;
    };
    // The parity field is checked separately below, since it is a letter rather than digits.
    if (!allDigits(parts[0]) || !allDigits(parts[2]) || !allDigits(parts[3])) return false;
    try {
        std::size_t used = 0;
        LineSettings s;
        s.baud = static_cast<unsigned>(std::stoul(parts[0], &used));
        if (used != parts[0].size() || s.baud == 0) return false;
        if (parts[1].size() != 1) return false;
        // Parity is case-insensitive: "E" is stored as 'e'.
        s.parity = static_cast<char>(std::tolower(static_cast<unsigned char>(parts[1][0])));
        if (s.parity != 'n' && s.parity != 'e' && s.parity != 'o') return false;
        s.dataBits = static_cast<unsigned>(std::stoul(parts[2], &used));
        if (used != parts[2].size() || s.dataBits < 5 || s.dataBits > 8) return false;
        s.stopBits = static_cast<unsigned>(std::stoul(parts[3], &used));
        if (used != parts[3].size() || (s.stopBits != 1 && s.stopBits != 2)) return false;
        // Any rejection returns before this line, so a failed parse leaves the caller's settings
        // untouched.
        out = s;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string describeSettings(const LineSettings& s) {
    std::ostringstream o;
    // For example, baud 9600, 8 data bits, parity 'e' and 1 stop bit give "9600 8E1, no flow
    // control".
    o << s.baud << ' ' << s.dataBits << static_cast<char>(std::toupper(static_cast<unsigned char>(s.parity)))
      << s.stopBits << ", no flow control";
    return o.str();
}

}  // namespace platform
