#pragma once
// What the host read from a device that offers values while a specimen
// ran: the report and the run record keep these; the engine's sampler
// (device_sampler.h) takes them.
#include <string>
#include <vector>

namespace host {

struct DeviceReading {
    double seconds = 0.0;  // since the specimen began
    double value = 0.0;
};

struct DeviceSamples {
    std::string section;  // the device's section in the method file
    long channel = 0;
    std::vector<DeviceReading> readings;
};

}  // namespace host
