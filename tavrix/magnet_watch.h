#pragma once
// magnets --watch: reads which magnets the outputs use, then both magnet
// positions again and again, as the field setup program's continuous update
// does, printing one line per reading until an interrupt comes; at the end
// the spread of each magnet over the last minute.
#include <chrono>
#include <ostream>

#include "exit_codes.h"
#include "platform/interrupt_watch.h"
#include "sensor_session.h"
#include "sensorlink/sensor_info.h"

namespace tavrix {

struct MagnetWatchSettings {
    std::chrono::milliseconds interval{333};  // from the start of one reading to the next
    sensorlink::LengthUnit unit = sensorlink::LengthUnit::Millimetres;
};

// Success when every reading succeeded; an exchange failure when a position
// could not be read at least once (the watch goes on), when an output
// configuration could not be read, or when the line was lost or `out`
// fails (the watch ends).
ExitCode runMagnetWatch(SensorSession& session, const MagnetWatchSettings& settings, std::ostream& out,
                        std::ostream& err, const platform::InterruptWait& interrupted);

}  // namespace tavrix
