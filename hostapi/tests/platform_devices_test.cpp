// The devices the host registers with the platform, found by class and
// through raw channel managers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devkit/base_device.h"
#include "devkit/platform_services.h"
#include "devkit/raw_channel_manager.h"

namespace {

// Its class record is named "FakeSupply" with BaseDevice's record as base. It answers as a power
// supply and keeps every command given to executePDC, returning 1.
class FakeSupply : public BaseDevice {
public:
    static const RuntimeClass classFakeSupply;
    const RuntimeClass* GetRuntimeClass() const override { return &classFakeSupply; }
    int isPowerSupply() override { return 1; }
    int executePDC(const std::string& command, void*) override {
        commands.push_back(command);
        return 1;
    }
    std::vector<std::string> commands;
};
const RuntimeClass FakeSupply::classFakeSupply{"FakeSupply", 0xFFFF, nullptr, &BaseDevice::classBaseDevice};

class PlatformDevicesTest : public ::testing::Test {
protected:
    // Platform is a process-wide instance. Clearing it before and after each test keeps devices
    // and managers from other tests out, and keeps no pointers to this test's stack objects once
    // they are gone.
    void SetUp() override { platform->clear(); }
    void TearDown() override { platform->clear(); }
    Platform* platform = Platform::instance();
};

TEST_F(PlatformDevicesTest, ADeviceIsFoundByTheExactNameOfItsClassRecord) {
    BaseDevice plain;
    FakeSupply first, second;
    platform->addDevice(&plain);
    platform->addDevice(&first);
    platform->addDevice(&second);
    // Adding a device already present keeps the single entry, so three devices are listed, not
    // four.
    platform->addDevice(&first);  // once only

    EXPECT_EQ(platform->devices().size(), 3u);
    // Of two devices of the class, the one added first is found. Once it is removed, the search
    // falls to the second.
    EXPECT_EQ(platform->findDeviceOfClass("FakeSupply"), &first);
    EXPECT_EQ(platform->findDeviceOfClass("BaseDevice"), &plain);
    // The class name must match exactly, case included; an empty name finds nothing.
    EXPECT_EQ(platform->findDeviceOfClass("fakesupply"), nullptr);
    EXPECT_EQ(platform->findDeviceOfClass(""), nullptr);

    platform->removeDevice(&first);
    EXPECT_EQ(platform->findDeviceOfClass("FakeSupply"), &second);
}

TEST_F(PlatformDevicesTest, ManagersListTheirDevicesInOrderAndAnswerByName) {
    BaseDevice sensor;
    FakeSupply supply;
    RawChannelManager bench, chamber;
    EXPECT_TRUE(bench.addDevice("Sensor", &sensor));
    EXPECT_TRUE(bench.addDevice("Supply", &supply));
    // A name already used in this manager is refused, and so is a null device.
    EXPECT_FALSE(bench.addDevice("Supply", &sensor));  // a name names one device
    EXPECT_FALSE(chamber.addDevice("Nothing", nullptr));
    platform->addRawChannelManager(&bench);
    platform->addRawChannelManager(&chamber);

    const std::vector<RawChannelManager*> managers = platform->getRawChannelManagers();
    // Managers are listed in the order they were added.
    ASSERT_EQ(managers, (std::vector<RawChannelManager*>{&bench, &chamber}));
    EXPECT_EQ(managers[0]->getDeviceNames(), (std::vector<std::string>{"Sensor", "Supply"}));
    EXPECT_TRUE(managers[1]->getDeviceNames().empty());
    EXPECT_EQ(managers[0]->getDevice("Supply"), &supply);
    // Device lookup by name is case-sensitive too.
    EXPECT_EQ(managers[0]->getDevice("supply"), nullptr);
    ASSERT_NE(managers[0]->getDevice("Sensor"), nullptr);
    EXPECT_EQ(managers[0]->getDevice("Sensor")->isPowerSupply(), 0);  // the base is no supply
    EXPECT_EQ(managers[0]->getDevice("Supply")->isPowerSupply(), 1);

    // A supply overrides executePDC; the base knows no command.
    EXPECT_EQ(managers[0]->getDevice("Supply")->executePDC("TurnOffVoltage", nullptr), 1);
    EXPECT_EQ(supply.commands, std::vector<std::string>{"TurnOffVoltage"});
    // The base's executePDC returns 0 for this command.
    EXPECT_EQ(sensor.executePDC("TurnOffVoltage", nullptr), 0);

    platform->removeRawChannelManager(&bench);
    // Removing one manager leaves the others in their order.
    EXPECT_EQ(platform->getRawChannelManagers(), std::vector<RawChannelManager*>{&chamber});
}

}  // namespace
