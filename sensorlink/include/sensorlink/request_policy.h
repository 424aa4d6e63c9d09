#pragma once
// How the request path treats one owner's requests: the rest the sensor gets
// before each of them, and how often a request that fails goes out again.
// An owner gives its policy once (RequestOwner, BlockingRequester); the
// runner and the device's worker apply it, so that no caller keeps a timer,
// a sleep or a retry loop of its own for the sensor.
#include <chrono>
#include <functional>

#include "sensorlink/device_request.h"

namespace sensorlink {

// The rest the sensor needs between two requests of a run: an owner that
// sends request after request gives it this much quiet after each result.
inline constexpr std::chrono::milliseconds kSensorRest{100};

struct RequestPolicy {
    // Quiet on the line between a result of this owner (or a failed try)
    // and the next request going out, whoever asks it: the rest is the
    // sensor's. The worker waits it out before the exchange, and a close
    // cuts it short.
    std::chrono::milliseconds rest{0};
    // How many times a read or a write goes out in all while the sensor
    // answers it with a failure (no reply, a broken reply, a refusal, out of
    // step). Other requests go out once unless they name their tries
    // (DeviceRequest::tries). A request given up (abandoned, a newer request,
    // a closed port) is never tried again.
    int tries = 1;
    // Asked, on the worker thread, before each further try: false ends the
    // tries (the failure goes to the owner). Empty: keep trying.
    std::function<bool(const DeviceRequest&)> keepTrying;

    // A run of requests that gives the sensor its rest and each request
    // `count` tries.
    static RequestPolicy run(int count) { return {kSensorRest, count, {}}; }
};

// How many times `request` goes out in all under `policy`.
int triesOf(const DeviceRequest& request, const RequestPolicy& policy);

}  // namespace sensorlink
