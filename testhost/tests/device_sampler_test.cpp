// The host's samples of the devices that offer values: every channel once a
// sample, the specimen's own clock, and the descriptor's channel count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_sampler.h"
#include "devkit/base_device.h"

namespace {

// Each reading tells the channel and how many readings came before it.
class CountingDevice : public BaseDevice {
public:
    double getData(long channel) override { return static_cast<double>(channel * 100 + readings_++); }

private:
    int readings_ = 0;
};

TEST(DeviceSampler, EveryChannelIsReadEachSampleAndASpecimenStartsAfresh) {
    CountingDevice one, two;
    std::vector<std::string> told;  // what a window following the run hears, as it is read
    host::DeviceSampler sampler({{"One", &one, 1}, {"Two", &two, 2}},
                                [&told](const host::DeviceSamples& of, const host::DeviceReading& reading) {
                                    told.push_back(of.section + "/" + std::to_string(of.channel) + "=" +
                                                   std::to_string(static_cast<int>(reading.value)));
                                });
    sampler.sample();
    sampler.sample();
    EXPECT_EQ(told, (std::vector<std::string>{"One/0=0", "Two/0=0", "Two/1=101", "One/0=1", "Two/0=2", "Two/1=103"}));
    const std::vector<host::DeviceSamples> first = sampler.take();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1].section, "Two");
    EXPECT_EQ(first[2].channel, 1);
    ASSERT_EQ(first[2].readings.size(), 2u);
    EXPECT_EQ(first[0].readings[1].value, 1.0);
    EXPECT_EQ(first[2].readings[1].value, 103.0);  // Two's fourth reading, on channel 1
    EXPECT_LE(first[0].readings[0].seconds, first[0].readings[1].seconds);

    sampler.start();
    sampler.sample();
    const std::vector<host::DeviceSamples> second = sampler.take();
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].readings.size(), 1u) << "samples of the specimen before";
    EXPECT_LT(second[0].readings[0].seconds, 1.0);
}

TEST(DeviceSampler, TheDescriptorsChannelCountIsAWholeNumberWithinReason) {
    const struct {
        const char* text;
        long channels;
    } cases[] = {{"1", 1}, {"64", 64}, {"0", 0}, {"", 0}, {"-1", 0}, {"65", 0}, {"1x", 0}, {" 1", 0},
                 {"99999999999999999999", 0}};
    for (const auto& c : cases) EXPECT_EQ(host::channelsOffered(c.text), c.channels) << "'" << c.text << "'";
}

}  // namespace
