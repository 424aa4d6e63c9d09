#pragma once
// Whole numbers read from the production database's text columns (cycle
// times, VWindow, charge pump settings, upload counts), checked before
// anything is computed from them: a value that is no number, or a number
// its use cannot take, is refused with the reason, never read as 0 or cut to
// fit.
#include <optional>
#include <string>
#include <string_view>

namespace plugin {

// The numbers a column's use allows, both ends included.
struct WholeNumberRange {
    long long least;
    long long most;
};

struct TableNumber {
    std::optional<long long> value;  // the number, when the text holds one in range
    std::string fault;               // else why not: "not a whole number" or "outside 0 to 63"
};

// The text must be a decimal integer (digits, with a leading minus for a
// negative number), with spaces or tabs allowed before and after it, as a
// padded column or a hand-edited cell may carry them: ' 7 ' is 7, while '',
// 'abc', '12x', '1.5', '+3' and '1 2' are no number.
TableNumber tableNumber(std::string_view text, WholeNumberRange range);

}  // namespace plugin
