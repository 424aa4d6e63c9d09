/*
 * Checks parsePortOption on a table of command lines. The first "/CP:", in exact case, takes at
 * most two digits after it as the port. A non-digit there gives 0, and nothing after it gives no
 * port.
 */
#include "port_option.h"

#include <gtest/gtest.h>

namespace fieldsetup {
namespace {

TEST(PortOption, OneOrTwoDigitsAfterTheFirstOptionSelectThePort) {
    const struct {
        const char* commandLine;
        std::optional<int> port;
    } cases[] = {
        {"/CP:7 /X", 7},
        {"/CP:12", 12},
        {"/CP:1A", 1},
        {"/X /CP:3", 3},
        {"/CP:4 /CP:5", 4},
        {"/CP:X", 0},
        {"/CP:X5", 0},
        {"/CP:", std::nullopt},
        {"/X /CP:", std::nullopt},
        {"", std::nullopt},
        {"/cp:7", std::nullopt},
        {"/CP:123", 12},
    };
    // Each failure message names the command line that produced it.
    for (const auto& c : cases) EXPECT_EQ(parsePortOption(c.commandLine), c.port) << c.commandLine;
}

}  // namespace
}  // namespace fieldsetup
