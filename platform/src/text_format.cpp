/*
 * Formats printf-style patterns with a list of typed arguments, one directive at a time.
 * formatText scans the pattern and copies plain text and "%%". For each directive it keeps the
 * flags, a width of up to 3 digits and a precision of up to 2, and it drops any length modifiers.
 * formatOne then picks the conversion from the argument's type, keeping the pattern's letter only
 * when it suits that type. Arguments are used in order. A directive left without an argument, or
 * one that is no conversion, is copied as it stands.
 */
#include "platform/text_format.h"

#include <cstdio>
#include <cstring>

namespace platform {
namespace {

constexpr const char* kFlags = "-+ #0";
constexpr const char* kIntegerConversions = "diouxXc";
constexpr const char* kFloatConversions = "eEfFgGaA";

// Formats one argument with the flags, width and precision of `directive` (which
// holds neither length modifiers nor a conversion letter) and a conversion
// that suits the argument's type.
std::string formatOne(const std::string& directive, char conversion, const FormatArgument& argument) {
    char buffer[512];
    if (const auto* integer = std::get_if<long long>(&argument)) {
        // A letter that does not suit an integer becomes 'd'. For example, "%s" with 42 gives
        // "42".
        char letter = std::strchr(kIntegerConversions, conversion) ? conversion : 'd';
        if (letter == 'c') {
            const std::string pattern = directive + "c";
            // Only the low byte is used. For example, 321 prints the character with code 65.
            std::snprintf(buffer, sizeof buffer, pattern.c_str(), static_cast<int>(static_cast<unsigned char>(*integer)));
            return buffer;
        }
        const std::string pattern = directive + "ll" + letter;
        if (letter == 'd' || letter == 'i')
            std::snprintf(buffer, sizeof buffer, pattern.c_str(), *integer);
        else  // unsigned forms show the value's 32-bit pattern, as the sensor's fields are 32 bits
            std::snprintf(buffer, sizeof buffer, pattern.c_str(),
                          static_cast<unsigned long long>(static_cast<uint32_t>(*integer)));
        return buffer;
    }
    if (const auto* real = std::get_if<double>(&argument)) {
        // A letter that does not suit a double becomes 'f'. For example, "%d" with 1.5 gives
        // "1.500000".
        const char letter = std::strchr(kFloatConversions, conversion) ? conversion : 'f';
        const std::string pattern = directive + letter;
        std::snprintf(buffer, sizeof buffer, pattern.c_str(), *real);
        return buffer;
    }
    const auto& text = std::get<std::string>(argument);
    const std::string pattern = directive + "s";
    std::snprintf(buffer, sizeof buffer, pattern.c_str(), text.c_str());
    // Text of 512 bytes or more would not fit the buffer, so it is returned without its flags or
    // width.
    return text.size() >= sizeof buffer ? text : std::string(buffer);
}

}  // namespace

std::string formatText(const std::string& pattern, const std::vector<FormatArgument>& arguments) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %[flags][width][.precision][length]conversion; '*' is not accepted.
        std::size_t j = i + 1;
        while (j < pattern.size() && std::strchr(kFlags, pattern[j]) && pattern[j] != '\0') ++j;
        std::size_t widthDigits = 0;
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && widthDigits < 3) ++j, ++widthDigits;
        if (j < pattern.size() && pattern[j] == '.') {
            ++j;
            std::size_t precisionDigits = 0;
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && precisionDigits < 2)
                ++j, ++precisionDigits;
        }
        // Length modifiers are left out here, because formatOne adds "ll" itself for integers.
        const std::string directive = pattern.substr(i, j - i);
        while (j < pattern.size() && std::strchr("hlLqjzt", pattern[j]) && pattern[j] != '\0') ++j;
        if (j >= pattern.size() || !(std::strchr(kIntegerConversions, pattern[j]) ||
                                     std::strchr(kFloatConversions, pattern[j]) || pattern[j] == 's')) {
            // For example, "%1234d" stops at its fourth digit, so "%1234" is copied and the 'd'
            // then follows as plain text. A pattern ending in "%" copies just the "%".
            out += pattern.substr(i, std::min(j + 1, pattern.size()) - i);  // not a conversion: as it stands
            i = std::min(j, pattern.size() - 1);
            continue;
        }
        if (next < arguments.size())
            out += formatOne(directive, pattern[j], arguments[next++]);
        else
            out += pattern.substr(i, j + 1 - i);
        i = j;
    }
    return out;
}

}  // namespace platform
