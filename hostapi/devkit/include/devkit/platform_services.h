#pragma once
// The host's device platform object: number conversions that do not depend on
// the user's locale.
#include <cstdint>
#include <string>

class Platform {
public:
    static Platform* instance();

    // Hexadecimal text without prefix (leading blanks skipped, reading stops
    // at the first other character) as an unsigned 32-bit number; digits
    // beyond eight keep the low 32 bits. Text without a digit gives 0.
    static uint32_t hexToInt(const std::string& text);
    // The value of one hexadecimal digit (either case), -1 for any other character.
    static int hexDigit(char c);
    // Decimal text ("-12.5", "1e3") as a double whatever the locale; empty or
    // bad text gives 0.
    static double intlAtof(const std::string& text);
};
