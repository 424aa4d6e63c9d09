/*
 * Tests parseModeString, which reads "speed,parity,data,stop" text into LineSettings, and
 * describeSettings, which formats settings back. Parity letters count in either case and are
 * stored in lower case. A malformed, signed, padded, out-of-range or overflowing field makes the
 * parse return false and leaves the output untouched.
 */
#include <gtest/gtest.h>

#include "platform/serial_line.h"

namespace platform {
namespace {

TEST(ModeString, ParsesSpeedParityDataAndStopBits) {
    const struct {
        const char* mode;
        LineSettings expected;
    } cases[] = {
        {"4800,n,8,1", {4800, 'n', 8, 1}},
        {"9600,E,7,2", {9600, 'e', 7, 2}},
        {"115200,o,5,1", {115200, 'o', 5, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Starts from values no case expects, so every field compared must have been written by
        // the parse.
        LineSettings parsed{1, 'x', 0, 0};
        ASSERT_TRUE(parseModeString(c.mode, parsed));
        EXPECT_EQ(parsed.baud, c.expected.baud);
        EXPECT_EQ(parsed.parity, c.expected.parity);
        EXPECT_EQ(parsed.dataBits, c.expected.dataBits);
        EXPECT_EQ(parsed.stopBits, c.expected.stopBits);
    }
}

TEST(ModeString, RejectsAnythingElseAndLeavesTheOutputAlone) {
    // Covers missing and extra fields, a bad or doubled parity, data bits 9 and 4, stop bits 0 and
    // 3, a zero speed, signs, spaces and a speed too large to hold.
    for (const char* mode : {"", "4800", "4800,n,8", "4800,n,8,1,", "4800,n,8,1,x", "4800,x,8,1", "4800,nn,8,1",
                             "4800,,8,1", "4800,n,9,1", "4800,n,4,1", "4800,n,8,3", "4800,n,8,0", "0,n,8,1",
                             "abc,n,8,1", "-4800,n,8,1", "+4800,n,8,1", " 4800,n,8,1", "4800 ,n,8,1", "4800,n,-8,1",
                             "99999999999999999999,n,8,1"}) {
        SCOPED_TRACE(mode);
        LineSettings parsed{1234, 'e', 7, 2};
        EXPECT_FALSE(parseModeString(mode, parsed));
        EXPECT_EQ(parsed.baud, 1234u);
        EXPECT_EQ(parsed.parity, 'e');
    }
}

TEST(ModeString, DescribesSettings) {
    // Format is speed, data bits, upper-case parity letter, then stop bits: 9600 with 'e', 7 and 2
    // gives "9600 7E2".
    EXPECT_EQ(describeSettings({4800, 'n', 8, 1}), "4800 8N1, no flow control");
    EXPECT_EQ(describeSettings({9600, 'e', 7, 2}), "9600 7E2, no flow control");
}

}  // namespace
}  // namespace platform
