/*
 * Parses a whole number from table text, trimming spaces and tabs at both ends, and returns either
 * the number or a reason. For example, " 300 " with the range 0 to 255 gives "outside 0 to 255".
 */
#include "plugin/table_number.h"

#include <charconv>

namespace plugin {

TableNumber tableNumber(std::string_view text, WholeNumberRange range) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    const std::string outside = "outside " + std::to_string(range.least) + " to " + std::to_string(range.most);
    long long number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // Tested before error. Empty text or trailing characters, such as "12a", mean not a whole
    // number whatever from_chars reported.
    if (text.empty() || stop != end) return {std::nullopt, "not a whole number"};
    // All digits, but more of them than any range here holds.
    if (error == std::errc::result_out_of_range) return {std::nullopt, outside};
    if (error != std::errc()) return {std::nullopt, "not a whole number"};
    if (number < range.least || number > range.most) return {std::nullopt, outside};
    return {number, ""};
}

}  // namespace plugin
