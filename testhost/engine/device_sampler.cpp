/*
 * Samples devices for one specimen: samples_ holds one DeviceSamples per device and channel, laid
 * out device by device. start() rebuilds that layout and resets the clock, sample() appends a
 * timestamped reading to each entry in the same order, and take() hands them over and starts
 * again.
 */
#include "device_sampler.h"

#include <charconv>

#include "devkit/base_device.h"

namespace host {
namespace {

// More channels than any device of a brick offers: a larger number is a
// damaged descriptor, not a device to be read so often.
constexpr long kMostChannels = 64;

}  // namespace

DeviceSampler::DeviceSampler(std::vector<SampledDevice> devices, ReadingObserver observer)
    : devices_(std::move(devices)), observer_(std::move(observer)) {
    start();
}

void DeviceSampler::start() {
    samples_.clear();
    for (const SampledDevice& entry : devices_)
        for (long channel = 0; channel < entry.channels; ++channel) samples_.push_back({entry.section, channel, {}});
    started_ = std::chrono::steady_clock::now();
}

void DeviceSampler::sample() {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    std::size_t at = 0;
    for (const SampledDevice& entry : devices_)
        for (long channel = 0; channel < entry.channels; ++channel) {
            DeviceSamples& samples = samples_[at++];
            // Each channel is read separately, all stamped with the same elapsed seconds.
            samples.readings.push_back({seconds, entry.device->getData(channel)});
            if (observer_) observer_(samples, samples.readings.back());
        }
}

std::vector<DeviceSamples> DeviceSampler::take() {
    std::vector<DeviceSamples> taken = std::move(samples_);
    // samples_ is left moved-from, so start() rebuilds the empty entries for the next specimen.
    start();
    return taken;
}

long channelsOffered(const std::string& numberOfChannels) {
    long count = 0;
    const char* end = numberOfChannels.data() + numberOfChannels.size();
    const auto [stop, error] = std::from_chars(numberOfChannels.data(), end, count);
    // "8" gives 8; "8 ", "-1", "65" or "" give 0, as trailing text, a negative or an out-of-range
    // count is refused.
    if (error != std::errc() || stop != end || count < 0 || count > kMostChannels) return 0;
    return count;
}

}  // namespace host
