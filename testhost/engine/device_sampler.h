#pragma once
// The host's samples of the devices that offer values (a brick device whose
// descriptor gives "numberofchannels"): while a specimen runs, at each of
// the host's points, every channel of every such device is read once
// (getData) with the seconds since the specimen began.
//
// Threads: the thread that runs the method only.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "device_readings.h"

class BaseDevice;

namespace host {

struct SampledDevice {
    std::string section;
    BaseDevice* device = nullptr;  // not owned
    long channels = 0;
};

class DeviceSampler {
public:
    // Told of every reading as it is taken (empty: nobody).
    using ReadingObserver = std::function<void(const DeviceSamples& of, const DeviceReading& reading)>;
    explicit DeviceSampler(std::vector<SampledDevice> devices, ReadingObserver observer = {});

    // A specimen begins: no samples yet, its clock at 0.
    void start();
    // One reading of every channel of every device.
    void sample();
    // The specimen's samples, one entry per device and channel; empties them.
    std::vector<DeviceSamples> take();

private:
    std::vector<SampledDevice> devices_;
    ReadingObserver observer_;
    std::vector<DeviceSamples> samples_;
    std::chrono::steady_clock::time_point started_;
};

// The channels a device's descriptor offers: its "numberofchannels" setting
// as a count from 0 to 64; 0 when absent or not such a count.
long channelsOffered(const std::string& numberOfChannels);

}  // namespace host
