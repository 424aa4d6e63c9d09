/*
 * Builds the byte frames the sensor is sent and judges the frames it sends back, alongside the
 * timeout settings for the line and the text of each logged exchange. A get frame is command,
 * field and terminator; a set frame adds the value as four bytes, most significant first. A reply
 * is judged by its length and by its first and last bytes: an acknowledgement with its payload, or
 * a two-byte refusal.
 */
#include "sensorlink/wire_protocol.h"

#include <cstdio>

namespace sensorlink {

std::array<uint8_t, 3> getRequest(uint8_t field) { return {kGetCommand, field, kTerminator}; }

std::array<uint8_t, 7> setRequest(uint8_t field, int32_t value) {
    // The cast to unsigned makes the shifts well defined for negative values: -1 goes out as FF FF
    // FF FF.
    const auto v = static_cast<uint32_t>(value);
    return {kSetCommand,
            field,
            static_cast<uint8_t>(v >> 24),
            static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v),
            kTerminator};
}

std::array<uint8_t, 7> programmingModeRequest() { return setRequest(0x40, 0x50524F47); }

const char* verdictText(ReplyVerdict verdict) {
    switch (verdict) {
        case ReplyVerdict::NoResponse: return "no response";
        case ReplyVerdict::Refused: return "refused";
        case ReplyVerdict::Invalid: return "invalid reply";
        case ReplyVerdict::Accepted: return "accepted";
        case ReplyVerdict::OutOfStep: return "replies out of step with the requests";
    }
    return "unknown";
}

namespace {
bool isRefusal(const uint8_t* b, std::size_t n) { return n == 2 && b[0] == kNak && b[1] == kTerminator; }
}  // namespace

// value is written only for an accepted reply and is left as it was otherwise; an acknowledgement,
// 00 0F 42 40 and the terminator give 1000000.
ReplyVerdict judgeGetReply(const uint8_t* b, std::size_t n, int32_t& value) {
    if (n == 0) return ReplyVerdict::NoResponse;
    if (isRefusal(b, n)) return ReplyVerdict::Refused;
    if (n == kGetReplyLength && b[0] == kAck && b[5] == kTerminator) {
        value = static_cast<int32_t>(static_cast<uint32_t>(b[1]) << 24 | static_cast<uint32_t>(b[2]) << 16 |
                                     static_cast<uint32_t>(b[3]) << 8 | b[4]);
        return ReplyVerdict::Accepted;
    }
    return ReplyVerdict::Invalid;
}

ReplyVerdict judgeSetReply(const uint8_t* b, std::size_t n) {
    if (n == 0) return ReplyVerdict::NoResponse;
    if (n == kSetReplyLength && b[0] == kAck && b[1] == kTerminator) return ReplyVerdict::Accepted;
    if (isRefusal(b, n)) return ReplyVerdict::Refused;
    return ReplyVerdict::Invalid;
}

// An all-ones timeout is mapped to the default; every other value, zero included, is used as
// given.
uint32_t effectiveTimeout(uint32_t timeoutMs) { return timeoutMs == 0xFFFFFFFFu ? kDefaultTimeoutMs : timeoutMs; }

// A read may take t plus 1 ms per byte and a write twice t plus 1 ms per byte; with t = 500 the
// read constant is 500 and the write constant 1000.
platform::CommTimeouts timeoutsFor(uint32_t timeoutMs) {
    const uint32_t t = effectiveTimeout(timeoutMs);
    platform::CommTimeouts c;
    c.readInterval = 100;
    c.readTotalMultiplier = 1;
    c.readTotalConstant = t;
    c.writeTotalMultiplier = 1;
    c.writeTotalConstant = 2 * t;
    return c;
}

std::string formatLogLine(bool transmitted, const uint8_t* b, std::size_t n, bool invertBytes) {
    std::string line = transmitted ? "TX: " : "RX: ";
    char token[8];
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t byte = b[i];
        const std::size_t position = i + 1;
        const char* named = nullptr;
        // A byte is named only where the frame's layout puts it: a command or reply code in first
        // place, and a terminator only at the end that the first byte's frame has.
        if (position == 1) {
            if (byte == kAck) named = "[OK]";
            else if (byte == kNak) named = "[NOK]";
            else if (byte == kGetCommand) named = "[Get]";
            else if (byte == kSetCommand) named = "[Set]";
        } else if (byte == kTerminator) {
            const uint8_t first = b[0];
            if ((position == 2 && (first == kAck || first == kNak)) || (position == 3 && first == kGetCommand) ||
                (position == 6 && first == kAck) || (position == 7 && first == kSetCommand))
                named = "[TERM]";
        }
        if (named) {
            line += named;
        } else {
            // With invertBytes every byte after the first is shown as its complement, so 0x0F is
            // shown as [F0].
            const uint8_t shown = (position > 1 && invertBytes) ? static_cast<uint8_t>(~byte) : byte;
            std::snprintf(token, sizeof token, "[%02X]", shown);
            line += token;
        }
    }
    return line;
}

}  // namespace sensorlink
