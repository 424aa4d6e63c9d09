#pragma once
// What a window following a run is told while it lasts, each as it happens,
// on the engine's thread (a window hands each on to its own thread, see
// windows/observer_on_window_thread.h): a segment begins and ends (its place
// among the method's segments, main ones then post-test ones, and its
// record), a status text is shown, a device that offers values is read, a
// specimen's method has ended (its result, the verdict final, the record
// still on its way), the specimen's record has settled (stored, or why not
// and where it waits), and the run has ended (its exit status). Any of
// them may be empty.
#include <cstddef>
#include <functional>
#include <string>

#include "device_readings.h"
#include "run_report.h"
#include "testkit/segment_sequencer.h"

namespace host {

struct RunObserver {
    std::function<void(std::size_t index, const testkit::SegmentRecord& record)> segmentBegins;
    std::function<void(std::size_t index, const testkit::SegmentRecord& record)> segmentEnded;
    std::function<void(const std::string& text)> statusText;
    std::function<void(const std::string& section, long channel, const DeviceReading& reading)> deviceRead;
    std::function<void(const SpecimenResult& result)> specimenEnded;
    std::function<void(const SpecimenResult& result)> recordSettled;
    std::function<void(int status)> runEnded;
};

}  // namespace host
