/*
 * Tests formatText, which fills printf-style placeholders in order from a vector of typed
 * arguments, and formatTextOf, which takes its arguments directly.
 */
#include "platform/text_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform {
namespace {

TEST(TextFormat, PlaceholdersAreFilledInOrder) {
    const struct {
        const char* pattern;
        std::vector<FormatArgument> arguments;
        const char* expected;
    } cases[] = {
        {"Error reading field $%02X", {0x1DLL}, "Error reading field $1D"},
        {"COM:%d", {12LL}, "COM:12"},
        {"Unable to open file '%s'. Error = %d.", {std::string("/x/y.txt"), 13LL}, "Unable to open file '/x/y.txt'. Error = 13."},
        {"V%d.%03d.%03d", {1LL, 6LL, 1LL}, "V1.006.001"},
        {"%01.05f (%04.02f)", {8.975265017667845, 2830.0}, "8.97527 (2830.00)"},
        {"%.01f", {39.37007874015748}, "39.4"},
        {"%04X", {45178LL}, "B07A"},
        {"%08X", {-1LL}, "FFFFFFFF"},
        {"100%% done", {}, "100% done"},
        // A wrong placeholder formats the argument by its own type.
        {"%s and %d", {7LL, std::string("text")}, "7 and text"},
        {"%d", {2.5}, "2.500000"},
        // Placeholders without an argument, and broken ones, stay as they stand.
        {"%d and %s", {1LL}, "1 and %s"},
        {"ends with %", {}, "ends with %"},
        {"%*d %n", {5LL}, "%*d %n"},
    };
    // For example, %01.05f prints 8.975265017667845 with five decimals, rounding up to 8.97527,
    // and %08X prints -1 as eight F digits.
    for (const auto& c : cases) EXPECT_EQ(formatText(c.pattern, c.arguments), c.expected) << c.pattern;
}

TEST(TextFormat, InfiniteAndTypedArgumentsFormatReadably) {
    // Infinity ignores the precision and prints as inf.
    EXPECT_EQ(formatTextOf("%01.05f (%04.02f)", std::numeric_limits<double>::infinity(), 0.0), "inf (0.00)");
    // The float 0.25 at one decimal gives 0.2, as printf's round-half-to-even does on an exact
    // binary half.
    EXPECT_EQ(formatTextOf("%d-%s-%.1f", 3, "x", 0.25f), "3-x-0.2");
}

}  // namespace
}  // namespace platform
