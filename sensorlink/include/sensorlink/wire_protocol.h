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
// One byte on the line at 4800 baud 8N1: ten bits, about 2.08 ms.
constexpr double kByteTimeMs = 10.0 * 1000.0 / 4800.0;
// The longest the sensor takes to begin a reply once a request has reached
// it. A sensor answers requests one at a time, so the reply to a request
// follows within this of the reply before it: a line quiet this long (and
// one byte time) after a reply holds no reply still owed.
constexpr uint32_t kReplyTurnaroundMs = 20;
// Replies carry no field number, so a reply that comes after its request
// gave up would be taken for the next request's. After an exchange without
// a valid reply the worker takes that reply off the line before the next
// request, waiting at most until the failed request's own reply time and
// this margin have passed since it was sent. A reply later still is found
// as bytes that no request asked for, and the sensor is reported out of
// step.
constexpr uint32_t kLateReplyMarginMs = 750;
constexpr uint32_t lateReplyLimitMs(uint32_t replyTimeMs) { return replyTimeMs + kLateReplyMarginMs; }
// The longest of those waits: the EEPROM's.
constexpr uint32_t kLongestLateReplyLimitMs = lateReplyLimitMs(kEepromTimeoutMs);
// One magnet-reading cycle at its longest: two unanswered reads with their
// waits for a late reply, the cycle's pauses (10 ms and 250 ms), and margin.
constexpr uint32_t kLongestMagnetCycleMs = 2 * (kDefaultTimeoutMs + kLongestLateReplyLimitMs) + 260 + 1000;

std::array<uint8_t, 3> getRequest(uint8_t field);
std::array<uint8_t, 7> setRequest(uint8_t field, int32_t value);
// Set of field 0x40 with the letters P R O G: "W@PROG" and a carriage return.
std::array<uint8_t, 7> programmingModeRequest();

// OutOfStep: bytes came that no request of ours can have caused yet: before
// the request went out, or before its last byte can have reached the
// sensor, or on a line that had to be quiet. They are an earlier reply sent
// late or twice, so the exchange fails, and the reply taken for the request
// before it may have been another request's too.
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
