/*
 * Checks the pure functions of the sensor wire protocol: how get, set and programming-mode
 * requests are laid out as bytes, how get and set replies are judged into a ReplyVerdict, which
 * serial timeouts a reply time yields, and how a frame becomes a log line. Each test walks a table
 * of cases and prints the failing input with the mismatch.
 */
#include "sensorlink/wire_protocol.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sensorlink;
using Bytes = std::vector<uint8_t>;

// Copies a fixed-size request frame into a vector so it compares directly with the expected byte
// lists.
template <std::size_t N>
Bytes bytesOf(const std::array<uint8_t, N>& a) {
    return Bytes(a.begin(), a.end());
}

TEST(WireFrames, RequestsCarryTheValueMostSignificantByteFirst) {
    // A get request is three bytes: 0x52, the field, then the 0x0D terminator.
    EXPECT_EQ(bytesOf(getRequest(0x49)), (Bytes{0x52, 0x49, 0x0D}));
    struct Case {
        int32_t value;
        Bytes frame;
    };
    // Set frames are 0x57, the field, the 32-bit value most significant byte first, then 0x0D. -2
    // becomes FF FF FF FE in two's complement, and 0x0D06150D shows that value bytes equal to the
    // terminator or reply codes go out unchanged.
    const Case cases[] = {
        {0, {0x57, 0x44, 0, 0, 0, 0, 0x0D}},
        {0x0D06150D, {0x57, 0x44, 0x0D, 0x06, 0x15, 0x0D, 0x0D}},
        {-2, {0x57, 0x44, 0xFF, 0xFF, 0xFF, 0xFE, 0x0D}},
        {static_cast<int32_t>(0xFFFFFFFF), {0x57, 0x44, 0xFF, 0xFF, 0xFF, 0xFF, 0x0D}},
    };
    for (const auto& c : cases) EXPECT_EQ(bytesOf(setRequest(0x44, c.value)), c.frame) << c.value;
    EXPECT_EQ(bytesOf(programmingModeRequest()), (Bytes{0x57, 0x40, 0x50, 0x52, 0x4F, 0x47, 0x0D}));
}

TEST(WireReplies, GetRepliesAreJudgedByLengthAndFixedPositions) {
    struct Case {
        Bytes reply;
        ReplyVerdict verdict;
        int32_t value;
    };
    // An accepted get reply is exactly six bytes: 0x06, four value bytes most significant first,
    // then 0x0D, so 00 00 30 39 gives 12345. A wrong length, a wrong last byte, or a lead other
    // than 0x06 in a six-byte reply is Invalid. A bare 0x15 0x0D is Refused, and an empty reply is
    // NoResponse.
    const Case cases[] = {
        {{}, ReplyVerdict::NoResponse, 0},
        {{0x15, 0x0D}, ReplyVerdict::Refused, 0},
        {{0x06, 0x0D}, ReplyVerdict::Invalid, 0},
        {{0x06}, ReplyVerdict::Invalid, 0},
        {{0x06, 0x00, 0x00, 0x30, 0x39}, ReplyVerdict::Invalid, 0},
        {{0x06, 0x00, 0x00, 0x30, 0x39, 0x0A}, ReplyVerdict::Invalid, 0},
        {{0x15, 0x00, 0x00, 0x30, 0x39, 0x0D}, ReplyVerdict::Invalid, 0},
        {{0x06, 0x00, 0x00, 0x30, 0x39, 0x0D}, ReplyVerdict::Accepted, 12345},
        {{0x06, 0x0D, 0x06, 0x15, 0x0D, 0x0D}, ReplyVerdict::Accepted, 0x0D06150D},
        {{0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0x0D}, ReplyVerdict::Accepted, -1},
    };
    for (const auto& c : cases) {
        // Reset for each case, because every row that is not Accepted expects value to end at 0.
        int32_t value = 0;
        EXPECT_EQ(judgeGetReply(c.reply.data(), c.reply.size(), value), c.verdict) << ::testing::PrintToString(c.reply);
        EXPECT_EQ(value, c.value);
    }
}

TEST(WireReplies, SetRepliesAreJudgedByTheirTwoBytes) {
    struct Case {
        Bytes reply;
        ReplyVerdict verdict;
    };
    // Only the exact pairs 06 0D and 15 0D are answers, and order counts, so 0D 06 is Invalid.
    const Case cases[] = {
        {{}, ReplyVerdict::NoResponse},         {{0x06, 0x0D}, ReplyVerdict::Accepted},
        {{0x15, 0x0D}, ReplyVerdict::Refused},  {{0x06}, ReplyVerdict::Invalid},
        {{0x06, 0x0A}, ReplyVerdict::Invalid},  {{0x0D, 0x06}, ReplyVerdict::Invalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(judgeSetReply(c.reply.data(), c.reply.size()), c.verdict) << ::testing::PrintToString(c.reply);
}

TEST(WireTimeouts, ReplyTimeSetsConstantsAndMinusOneMeansTheDefault) {
    // 0xFFFFFFFF, which is -1 as unsigned, selects the defaults: 250 ms read total constant and
    // 500 ms write total constant.
    const auto d = timeoutsFor(0xFFFFFFFFu);
    EXPECT_EQ(d.readInterval, 100u);
    EXPECT_EQ(d.readTotalMultiplier, 1u);
    EXPECT_EQ(d.readTotalConstant, 250u);
    EXPECT_EQ(d.writeTotalMultiplier, 1u);
    EXPECT_EQ(d.writeTotalConstant, 500u);
    // A reply time of 2000 becomes the read total constant, and the write constant is twice that,
    // 4000.
    const auto e = timeoutsFor(2000);
    EXPECT_EQ(e.readTotalConstant, 2000u);
    EXPECT_EQ(e.writeTotalConstant, 4000u);
}

TEST(WireLogLine, TokensNameRolesAndShowOtherBytesPlainOrInverted) {
    struct Case {
        bool transmitted;
        Bytes bytes;
        bool inverted;
        const char* line;
    };
    // The first byte is named by role (Get, Set, OK, NOK) and a closing 0x0D by TERM. With
    // inverted set, every other byte is shown bitwise complemented, so 0x49 becomes B6 and 0x30
    // becomes CF, while role and TERM tokens stay as they are.
    const Case cases[] = {
        {true, {0x52, 0x49, 0x0D}, false, "TX: [Get][49][TERM]"},
        {false, {0x06, 0x00, 0x00, 0x30, 0x39, 0x0D}, false, "RX: [OK][00][00][30][39][TERM]"},
        {true, {0x57, 0x44, 0, 0, 0, 0, 0x0D}, false, "TX: [Set][44][00][00][00][00][TERM]"},
        {false, {0x15, 0x0D}, false, "RX: [NOK][TERM]"},
        {true, {0x52, 0x49, 0x0D}, true, "TX: [Get][B6][TERM]"},
        {false, {0x06, 0x00, 0x00, 0x30, 0x39, 0x0D}, true, "RX: [OK][FF][FF][CF][C6][TERM]"},
        // 0D only ends a frame where the first byte says so; elsewhere it is data.
        {false, {0x06, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D}, false, "RX: [OK][TERM][0D][0D][0D][TERM]"},
        {true, {0x57, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D}, true, "TX: [Set][F2][F2][F2][F2][F2][TERM]"},
        {false, {0x11}, true, "RX: [11]"},
        {false, {}, false, "RX: "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatLogLine(c.transmitted, c.bytes.data(), c.bytes.size(), c.inverted), c.line);
}
