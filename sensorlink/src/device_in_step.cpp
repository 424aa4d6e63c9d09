// The line's in-step rule. Replies carry no field number: a reply that comes
// twice, or late, would be taken for the next request's and shift every
// value after it. The worker therefore trusts only what the line can prove:
//   - bytes waiting before a request goes out answer none of ours;
//   - a reply cannot begin before the request's last byte has left (on a
//     line whose bytes take time), so bytes in hand before then are stray;
//   - a failed exchange's reply may still come: it is taken off the line
//     before the next request, within that request's reply time and a
//     margin;
//   - at the end of a run of exchanges the line must stay quiet for a byte
//     time and the sensor's turnaround (confirmInStep).
// Every stray finding fails its exchange as out of step and is counted, so
// that a run can tell that the reply it took for an earlier request may
// have been another's (sensorlink/in_step_pass.h).
#include <algorithm>
#include <chrono>
#include <cmath>

#include "sensorlink/tavrix_analog_serial_device.h"

using namespace sensorlink;
using Clock = std::chrono::steady_clock;

namespace {
// Timeouts that make a read wait at most `ms` for the bytes asked for.
platform::CommTimeouts waitAtMost(uint32_t ms) {
    platform::CommTimeouts t;
    t.readTotalConstant = ms;
    return t;
}
// Timeouts that make a read return what is waiting, without waiting.
platform::CommTimeouts atOnce() {
    platform::CommTimeouts t;
    t.readInterval = 0xFFFFFFFFu;
    return t;
}
}  // namespace

void TavrixAnalogSerialDevice::foundOutOfStep(const uint8_t* bytes, std::size_t n) {
    log(formatLogLine(false, bytes, n, inQTX__ == 0));
    // Whatever else of that reply is on its way goes before the next request.
    letLineGoQuiet();
    ++outOfStepFound_;
    lastVerdict_ = ReplyVerdict::OutOfStep;
}

bool TavrixAnalogSerialDevice::sendInStep(const uint8_t* frame, std::size_t n, Clock::time_point& sentAt,
                                          uint8_t* reply, std::size_t& received) {
    received = 0;
    sentAt = Clock::now();
    if (!port_) return true;
    settleOwedReply();
    // Bytes already waiting: take them without waiting.
    uint8_t stray[16];
    std::size_t waiting = 0;
    int error = port_->setTimeouts(atOnce());
    if (error == 0) error = port_->read(stray, sizeof stray, waiting);
    setCommTimeout(kDefaultTimeoutMs);
    if (error == 0 && waiting > 0) {
        foundOutOfStep(stray, waiting);
        return false;
    }

    sentAt = Clock::now();
    serialWrite(frame, n);
    // The first reply byte is whole no sooner than the frame's bytes and one
    // of its own have crossed the line; what is in hand before the frame's
    // last byte can have left is stray. Waiting for less than that (whole
    // milliseconds, rounded down) never takes a reply byte for a stray one.
    const double byteTime = port_ ? port_->byteTimeMs() : 0.0;
    const auto earliestReply =
        sentAt + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(byteTime * n));
    const auto left = std::chrono::duration<double, std::milli>(earliestReply - Clock::now()).count();
    if (left < 1.0) return true;
    error = port_->setTimeouts(waitAtMost(static_cast<uint32_t>(std::floor(left))));
    if (error == 0) error = port_->read(reply, 1, received);
    setCommTimeout(kDefaultTimeoutMs);
    if (error != 0) {
        received = 0;
        return true;
    }
    if (received == 0) return true;
    if (Clock::now() >= earliestReply) {
        // Perhaps the reply's first byte: the read cannot tell how long it
        // was held, so the byte stays the reply's.
        log(formatLogLine(false, reply, received, inQTX__ == 0));
        return true;
    }
    foundOutOfStep(reply, received);
    received = 0;
    return false;
}

void TavrixAnalogSerialDevice::oweReply(Clock::time_point sentAt, uint32_t replyTimeMs, std::size_t missing) {
    owedReply_ = OwedReply{sentAt + std::chrono::milliseconds(lateReplyLimitMs(replyTimeMs)), missing};
}

void TavrixAnalogSerialDevice::settleOwedReply() {
    if (!owedReply_ || !port_) {
        owedReply_.reset();
        return;
    }
    const OwedReply owed = *owedReply_;
    owedReply_.reset();
    // The sensor answers every request, in order: once the reply's missing
    // bytes have come the line is in step again; a sensor that never
    // answers costs what is left of the limit.
    std::size_t missing = owed.missing;
    uint8_t discarded[kGetReplyLength];
    while (missing > 0 && !aborting()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(owed.giveUpAt - Clock::now()).count();
        if (left <= 0) break;
        std::size_t received = 0;
        const int error = port_->setTimeouts(waitAtMost(static_cast<uint32_t>(left)));
        if (error != 0 || port_->read(discarded, std::min(missing, sizeof discarded), received) != 0) break;
        if (received == 0) break;
        log(formatLogLine(false, discarded, received, inQTX__ == 0));
        missing -= received;
    }
    setCommTimeout(kDefaultTimeoutMs);
}

bool TavrixAnalogSerialDevice::confirmInStep() {
    if (!port_) return false;
    settleOwedReply();
    const auto quiet = static_cast<uint32_t>(std::ceil(port_->byteTimeMs() + kReplyTurnaroundMs));
    uint8_t stray[16];
    std::size_t received = 0;
    const int error = port_->setTimeouts(waitAtMost(quiet));
    const int readError = error == 0 ? port_->read(stray, 1, received) : error;
    setCommTimeout(kDefaultTimeoutMs);
    if (readError != 0) {
        lastVerdict_ = ReplyVerdict::NoResponse;
        return false;
    }
    if (received > 0) {
        foundOutOfStep(stray, received);
        return false;
    }
    lastVerdict_ = ReplyVerdict::Accepted;
    return true;
}

void TavrixAnalogSerialDevice::letLineGoQuiet() {
    if (!port_) return;
    // A read that gets nothing has waited the whole reply time in force, so
    // the line has been quiet that long; the next request's purge then
    // starts from a silent line. A line that keeps sending is left after
    // the longest late-reply wait.
    const auto giveUpAt = Clock::now() + std::chrono::milliseconds(kLongestLateReplyLimitMs);
    uint8_t discarded[16];
    while (!aborting() && Clock::now() < giveUpAt) {
        std::size_t received = 0;
        if (port_->read(discarded, sizeof discarded, received) != 0 || received == 0) return;
        log(formatLogLine(false, discarded, received, inQTX__ == 0));
    }
}
