#pragma once
// Whole numbers as users write them in settings: an optional sign and
// decimal digits, nothing else (no blanks, no hexadecimal, no fraction), and
// the range a setting can hold.
#include <climits>
#include <optional>
#include <string>
#include <string_view>

// The number, or nullopt for any other text and for one that does not fit a long.
std::optional<long> parseWholeNumber(std::string_view text);

struct NumberRange {
    long min = LONG_MIN;
    long max = LONG_MAX;

    bool contains(long value) const { return value >= min && value <= max; }
    // "0 or 1" for a flag, else "a whole number from MIN to MAX".
    std::string text() const;
};

// A switch: 0 off, 1 on.
inline constexpr NumberRange kFlagRange{0, 1};
// What a 32-bit integer setting holds.
inline constexpr NumberRange kInt32Range{-2147483647L - 1, 2147483647L};
