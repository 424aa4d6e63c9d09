/*
 * Turns bytes written by the PC into the model's replies stamped with the times they appear on the
 * line, remembering across calls when input and output are next free.
 */
#include "line_pacer.h"

#include <algorithm>

namespace simulator {

std::vector<FrameEvent> LinePacer::feed(SensorModel& model, const uint8_t* data, std::size_t n,
                                        LineClock::time_point sent, std::vector<TimedByte>& out) {
    if (n == 0) return {};
    // Bytes sent while earlier ones are still on the line queue behind them.
    const auto inputStart = lineTiming_ ? std::max(sent, inputFreeAt_) : sent;
    const auto arrival = [&](std::size_t index) {
        return lineTiming_ ? inputStart + kByteTime * static_cast<long>(index + 1) : inputStart;
    };
    inputFreeAt_ = arrival(n - 1);

    auto events = model.receiveFrames(data, n, inputFreeAt_);
    for (const auto& event : events) {
        for (const auto& reply : event.replies) {
            // A reply starts its delay after its frame's last byte arrives but never before the
            // previous reply ends: a frame ending at t with a 300 ms delay starts at t+300 unless
            // earlier replies end later.
            const auto start = std::max(arrival(event.endIndex) + std::chrono::milliseconds(reply.delayMs),
                                        outputFreeAt_);
            auto due = start;
            for (uint8_t byte : reply.bytes) {
                if (lineTiming_) due += kByteTime;
                out.push_back(TimedByte{due, byte});
            }
            outputFreeAt_ = due;
        }
    }
    return events;
}

}  // namespace simulator
