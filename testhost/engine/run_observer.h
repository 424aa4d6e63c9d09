#pragma once
// What a window following a run is told while it lasts, on the thread that
// runs the method (the user-interface thread), each as it happens: a
// segment begins and ends (its place among the method's segments, main
// ones then post-test ones, and its record), a status text is shown, a
// device that offers values is read, a specimen ends (its result with the
// record's fate). Any of them may be empty.
#include <cstddef>
#include <functional>
#include <string>

#include "device_sampler.h"
#include "run_report.h"
#include "testkit/segment_sequencer.h"

namespace host {

struct RunObserver {
    std::function<void(std::size_t index, const testkit::SegmentRecord& record)> segmentBegins;
    std::function<void(std::size_t index, const testkit::SegmentRecord& record)> segmentEnded;
    std::function<void(const std::string& text)> statusText;
    std::function<void(const std::string& section, long channel, const DeviceReading& reading)> deviceRead;
    std::function<void(const SpecimenResult& result)> specimenEnded;
};

}  // namespace host
