#pragma once
// The timing of a serial line between the PC and the model: when the PC's
// bytes have reached the sensor and when each reply byte has fully reached
// the PC. Without line timing bytes travel in no time and only a reply's own
// delay counts; with it every byte takes its 4800-baud time (10 bits) in each
// direction. Replies never overlap: one starts after the one before it.
// Not thread-safe; its owner guards it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "simulator/sensor_model.h"

namespace simulator {

using LineClock = std::chrono::steady_clock;

// 10 bits at 4800 baud.
inline constexpr auto kByteTime = std::chrono::duration_cast<LineClock::duration>(
    std::chrono::duration<double>(10.0 / 4800.0));

struct TimedByte {
    LineClock::time_point due;  // when the byte has arrived at the PC
    uint8_t byte;
};

class LinePacer {
public:
    explicit LinePacer(bool lineTiming) : lineTiming_(lineTiming) {}

    // The PC sent `n` bytes, the first leaving at `sent`. Feeds them to the
    // model and appends the reply bytes it causes to `out`, in order.
    // Returns the frames the bytes completed.
    std::vector<FrameEvent> feed(SensorModel& model, const uint8_t* data, std::size_t n,
                                 LineClock::time_point sent, std::vector<TimedByte>& out);

    // The replies placed so far will not be sent (the sensor lost its
    // supply): the next reply need not wait for them.
    void forgetReplies() { outputFreeAt_ = {}; }

private:
    const bool lineTiming_;
    LineClock::time_point inputFreeAt_{};   // the last request byte has arrived
    LineClock::time_point outputFreeAt_{};  // the last reply byte has arrived
};

}  // namespace simulator
