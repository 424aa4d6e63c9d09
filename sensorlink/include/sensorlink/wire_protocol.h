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
// Replies carry no field number, so a reply that comes after its read gave
// up would be taken for the next request's. After an exchange without a
// valid reply the worker waits for that reply this long, counted from the
// request: the longest reply time any request uses (the EEPROM's 2000 ms)
// and a margin. A reply later still is found as bytes that no request asked
// for, and the sensor is reported out of step.
constexpr uint32_t kLateReplyLimitMs = kEepromTimeoutMs + 500;

std::array<uint8_t, 3> getRequest(uint8_t field);
std::array<uint8_t, 7> setRequest(uint8_t field, int32_t value);
// Set of field 0x40 with the letters P R O G: "W@PROG" and a carriage return.
std::array<uint8_t, 7> programmingModeRequest();

// OutOfStep: bytes were waiting on the line before the request went out, a
// reply to an earlier request that came too late; the request is not sent.
enum class ReplyVerdict { NoResponse, Refused, Invalid, Accepted, OutOfStep };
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
