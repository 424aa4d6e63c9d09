// Fuzz target: the judgement of the bytes received for a Get and for a Set,
// and the communications log line of any bytes. The verdicts must follow the
// reply forms exactly: an accepted Get reply is ACK, four value bytes (most
// significant first) and CR; an accepted Set reply is ACK CR; a refusal is
// NAK CR; no bytes is no response; anything else is invalid.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sensorlink/wire_protocol.h"

namespace {

using sensorlink::ReplyVerdict;

void require(bool holds) {
    if (!holds) __builtin_trap();
}

constexpr uint8_t kAckByte = 0x06, kNakByte = 0x15, kCrByte = 0x0D;

bool isPair(const uint8_t* b, std::size_t n, uint8_t first) { return n == 2 && b[0] == first && b[1] == kCrByte; }

void checkGetReply(const uint8_t* data, std::size_t size) {
    constexpr int32_t kUntouched = 0x5EC0DE5E;
    int32_t value = kUntouched;
    const ReplyVerdict verdict = sensorlink::judgeGetReply(data, size, value);
    require((verdict == ReplyVerdict::NoResponse) == (size == 0));
    require((verdict == ReplyVerdict::Refused) == isPair(data, size, kNakByte));
    const bool acceptedForm = size == 6 && data[0] == kAckByte && data[5] == kCrByte;
    require((verdict == ReplyVerdict::Accepted) == acceptedForm);
    if (verdict != ReplyVerdict::Accepted) {
        require(value == kUntouched);
        return;
    }
    // The value, written back as a reply, gives the bytes received.
    const auto v = static_cast<uint32_t>(value);
    const uint8_t again[6] = {kAckByte, static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), kCrByte};
    require(std::equal(again, again + 6, data));
}

void checkSetReply(const uint8_t* data, std::size_t size) {
    const ReplyVerdict verdict = sensorlink::judgeSetReply(data, size);
    require((verdict == ReplyVerdict::NoResponse) == (size == 0));
    require((verdict == ReplyVerdict::Refused) == isPair(data, size, kNakByte));
    require((verdict == ReplyVerdict::Accepted) == isPair(data, size, kAckByte));
}

// A log line is its prefix and one bracketed token per byte.
void checkLogLine(const uint8_t* data, std::size_t size) {
    for (const bool transmitted : {true, false}) {
        for (const bool inverted : {false, true}) {
            const std::string line = sensorlink::formatLogLine(transmitted, data, size, inverted);
            require(line.starts_with(transmitted ? "TX: " : "RX: "));
            require(static_cast<std::size_t>(std::count(line.begin(), line.end(), '[')) == size);
            require(static_cast<std::size_t>(std::count(line.begin(), line.end(), ']')) == size);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    checkGetReply(data, size);
    checkSetReply(data, size);
    checkLogLine(data, size);
    return 0;
}
