/*
 * Converts the texts a user types on the command line into field numbers, 32-bit field values and
 * port names, and tells whether a text is a finite decimal number. Every parser returns nothing
 * rather than a partial result when any character is left over or the number is out of range.
 * Field and value parsing both rest on parseUnsigned, which demands that the whole text be digits
 * of one base; names and COM ports are left to the field catalogue and the platform's port table.
 */
#include "argument_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/port_table.h"
#include "sensorlink/field_catalogue.h"

namespace tavrix {
namespace {

// The size must exceed 2, so "0x" alone is not treated as a prefix: it stays as it is, fails as
// hexadecimal because the 'x' is left over, and then goes to the name lookup.
bool startsWithHexPrefix(const std::string& text) {
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// The whole text as an unsigned number in `base`; no sign, no blanks.
std::optional<uint64_t> parseUnsigned(const std::string& text, int base) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    // The ptr check refuses trailing characters ("1A " or "1Ag"), and ec refuses both a text with
    // no leading digit and one too large for 64 bits; from_chars takes no sign or leading blank,
    // so "+1" and " 1" are refused too.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<uint8_t> parseFieldArgument(const std::string& text) {
    const std::string digits = startsWithHexPrefix(text) ? text.substr(2) : text;
    // Hexadecimal is tried before names, so "10" is field 0x10 and "1A" is 26. A number above
    // 0xFF, such as "100", falls through to the name lookup, which is given the full text with any
    // prefix still on it.
    if (const auto number = parseUnsigned(digits, 16); number && *number <= 0xFF) return static_cast<uint8_t>(*number);
    if (const auto* info = sensorlink::findFieldByName(text)) return info->number;
    return std::nullopt;
}

std::optional<int32_t> parseValueArgument(const std::string& text) {
    if (startsWithHexPrefix(text)) {
        const auto value = parseUnsigned(text.substr(2), 16);
        // At most 32 bits fit: "0xFFFFFFFF" becomes -1 through the uint32_t cast, and
        // "0x100000000" is refused.
        if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
        return static_cast<int32_t>(static_cast<uint32_t>(*value));
    }
    const bool negative = !text.empty() && text[0] == '-';
    const auto magnitude = parseUnsigned(negative ? text.substr(1) : text, 10);
    if (!magnitude) return std::nullopt;
    if (negative) {
        // 0x80000000 is allowed so that "-2147483648" fits. The negation is done in int64_t, so it
        // cannot overflow, and "-0" gives 0. A second minus ("--5") is refused because the digits
        // that follow the first minus start with '-'.
        if (*magnitude > 0x80000000u) return std::nullopt;
        return static_cast<int32_t>(-static_cast<int64_t>(*magnitude));
    }
    if (*magnitude > 0xFFFFFFFFu) return std::nullopt;
    // Above 0x7FFFFFFF the bits are kept: "4294967295" gives -1, the same value as "-1".
    return static_cast<int32_t>(static_cast<uint32_t>(*magnitude));
}

std::optional<std::string> normalisePortArgument(const std::string& text) {
    // COM forms are checked first, and any absolute path of more than one character
    // ("/dev/ttyUSB0") is kept unchanged; "/" alone is refused.
    if (const auto number = platform::parseComName(text)) return "COM" + std::to_string(*number);
    if (text.size() > 1 && text[0] == '/') return text;
    // A relative path ("./sensor", a link the simulator made here) is the
    // current folder's, as a method file's paths are its folder's; a bare
    // word ("ttyUSB0") is more likely a device name without its folder.
    if (text[0] != '/' && text.find('/') != std::string::npos) {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::current_path(ec);
        // "./sensor" in /work becomes "/work/sensor" once lexically_normal drops the "./"; if the
        // current folder cannot be found, the text is refused.
        if (!ec) return (folder / text).lexically_normal().string();
    }
    return std::nullopt;
}

bool isDecimalNumber(const std::string& text) {
    double value = 0;
    // A leading '+' is stepped over because from_chars refuses it. "inf" and "nan" do parse, but
    // isfinite turns them away, and "1e400" fails as out of range; the end check refuses "12 mm"
    // and "4,5".
    const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace tavrix
