#pragma once
// A run of exchanges whose values are trusted only when the line stayed in
// step from its first request to a closing quiet check. Replies carry no
// field number: a reply sent twice, or late, is taken for the next
// request's, and the real reply then comes as bytes that no request can
// have caused yet. The worker counts every such finding
// (TavrixAnalogSerialDevice::outOfStepCount); a run notes the count before
// its first request, ends with DeviceRequest::confirmInStep(), and keeps
// its values only when that check succeeded and the count has not moved.
// Otherwise a value it took may belong to another request: a run that only
// reads reads again (kInStepPasses in all); one that writes says that its
// outcome is not confirmed.
#include <cstdint>

#include "sensorlink/request_runner.h"

namespace sensorlink {

// The passes a reading run makes before it gives up.
constexpr int kInStepPasses = 2;

// "The sensor answered out of step (a reply came twice or late)", the
// reason a run's values were not trusted.
extern const char* const kOutOfStepText;

class InStepPass {
public:
    explicit InStepPass(uint64_t outOfStepCountAtStart) : start_(outOfStepCountAtStart) {}
    // Whether the run held, given the result of its closing check.
    bool heldBy(const RequestResult& closingCheck) const {
        return closingCheck.ok() && closingCheck.outOfStepCount == start_;
    }

private:
    uint64_t start_;
};

}  // namespace sensorlink
