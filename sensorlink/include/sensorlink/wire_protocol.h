#pragma once
// The sensor's field protocol on the wire: request frames, the judgement of
// replies, the line timeouts and the communications log line.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/serial_line.h"

namespace sensorlink {

constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kTerminator = 0x0D;
constexpr uint8_t kGetCommand = 0x52;  // 'R'
constexpr uint8_t kSetCommand = 0x57;  // 'W'

constexpr std::size_t kGetReplyLength = 6;
constexpr std::size_t kSetReplyLength = 2;

constexpr uint32_t kDefaultTimeoutMs = 250;
constexpr uint32_t kBringOnlineTimeoutMs = 100;
constexpr uint32_t kEepromTimeoutMs = 2000;
constexpr uint32_t kFirmwareTimeoutMs = 4000;
// The longest the worker discards bytes after an exchange without a valid
// reply, waiting for the line to go quiet.
constexpr uint32_t kLineSettleLimitMs = 2000;

std::array<uint8_t, 3> getRequest(uint8_t field);
std::array<uint8_t, 7> setRequest(uint8_t field, int32_t value);
// Set of field 0x40 with the letters P R O G: "W@PROG" and a carriage return.
std::array<uint8_t, 7> programmingModeRequest();

enum class ReplyVerdict { NoResponse, Refused, Invalid, Accepted };
const char* verdictText(ReplyVerdict verdict);  // "no response", "refused", ...

// Judges the bytes received for a Get; `value` is set only when accepted.
ReplyVerdict judgeGetReply(const uint8_t* bytes, std::size_t count, int32_t& value);
ReplyVerdict judgeSetReply(const uint8_t* bytes, std::size_t count);

// The line timeouts for a reply time T in milliseconds; 0xFFFFFFFF selects
// the default of 250 ms.
platform::CommTimeouts timeoutsFor(uint32_t timeoutMs);
uint32_t effectiveTimeout(uint32_t timeoutMs);

// One communications log line: "TX: " or "RX: " and a token per byte.
// With invertBytes the bytes after the first are shown as their one's
// complement (tokens that name a byte's role are unaffected).
std::string formatLogLine(bool transmitted, const uint8_t* bytes, std::size_t count, bool invertBytes);

}  // namespace sensorlink
