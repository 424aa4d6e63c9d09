// Whole numbers from the production database's text columns: what is a
// number, what is refused, and why.
#include "plugin/table_number.h"

#include <gtest/gtest.h>

namespace {

// Each case expects either a value with an empty fault or no value with a fault text; spaces and
// tabs around digits are accepted, but a newline, plus sign, decimal point or hex prefix is not.
TEST(TableNumber, AcceptsPaddedDecimalsInRangeAndNamesWhyOthersAreRefused) {
    // Both bounds are inclusive: 0 and 63 are accepted, while -1 and 64 fall outside.
    constexpr plugin::WholeNumberRange window{0, 63};
    const struct {
        const char* text;
        plugin::WholeNumberRange range;
        std::optional<long long> value;
        // Empty when the text is accepted; a refusal names the bounds of that case's own range, as
        // in "outside 2000 to 65535".
        const char* fault;
    } cases[] = {
        {"20", window, 20, ""},
        {" 7", window, 7, ""},
        {"\t63 ", window, 63, ""},
        {"007", window, 7, ""},
        {"0", window, 0, ""},
        {"-5", {-10, 10}, -5, ""},
        {"", window, std::nullopt, "not a whole number"},
        {"   ", window, std::nullopt, "not a whole number"},
        {"abc", window, std::nullopt, "not a whole number"},
        {"12x", window, std::nullopt, "not a whole number"},
        {"x12", window, std::nullopt, "not a whole number"},
        {"1 2", window, std::nullopt, "not a whole number"},
        {"1.5", window, std::nullopt, "not a whole number"},
        {"+3", window, std::nullopt, "not a whole number"},
        {"-", window, std::nullopt, "not a whole number"},
        {"0x1F", window, std::nullopt, "not a whole number"},
        {"7\n", window, std::nullopt, "not a whole number"},
        {"64", window, std::nullopt, "outside 0 to 63"},
        {"300", window, std::nullopt, "outside 0 to 63"},
        {"-1", window, std::nullopt, "outside 0 to 63"},
        {"1999", {2000, 65535}, std::nullopt, "outside 2000 to 65535"},
        {"99999999999999999999", window, std::nullopt, "outside 0 to 63"},
    };
    for (const auto& c : cases) {
        // Quoting the text makes padding visible in a failure report, so " 7" and "7" can be told
        // apart.
        SCOPED_TRACE(std::string("'") + c.text + "'");
        const plugin::TableNumber number = plugin::tableNumber(c.text, c.range);
        EXPECT_EQ(number.value, c.value);
        // A text of twenty nines, too large for long long, is refused as out of range, not as
        // malformed.
        EXPECT_EQ(number.fault, c.fault);
    }
}

}  // namespace
