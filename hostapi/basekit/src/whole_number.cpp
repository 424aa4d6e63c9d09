#include "basekit/whole_number.h"

#include <charconv>

std::optional<long> parseWholeNumber(std::string_view text) {
    // from_chars takes a '-' but no '+'; a '+' means nothing and may stand before digits only.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value, 10);
    if (text.empty() || error != std::errc() || at != end) return std::nullopt;
    return value;
}

std::string NumberRange::text() const {
    if (min == 0 && max == 1) return "0 or 1";
    return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}
