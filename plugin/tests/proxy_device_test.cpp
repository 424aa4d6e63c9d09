// The proxy device takes its samples from the host's sensor device, which it
// finds on the first sample; its dialog edits its display name.
#include <gtest/gtest.h>

#include <QPushButton>

#include <memory>

#include "devkit/platform_services.h"
#include "platform/serial_line.h"
#include "plugin/tavrix_analog_proxy_device.h"
#include "plugin/tavrix_analog_proxy_device_dialog.h"
#include "sensorlink/request_runner.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "simulator/in_process_line.h"
#include "simulator/sensor_model.h"
#include "uikit/testing/scripted_answers.h"

namespace {

// Each test starts with a sensor device on simulated port 14 that already holds magnet 1's
// position but is not registered with the platform, so the test decides whether the proxy can find
// it.
class ProxyDeviceTest : public ::testing::Test {
protected:
    // The number serves registerSimulatedPort and unregisterInProcessPort, while openPort takes
    // the name "COM14"; the two must agree.
    static constexpr unsigned kCom = 14;

    void SetUp() override {
        TavrixAnalogSerialDevice::inQTX__ = 1;
        model = std::make_shared<simulator::SensorModel>();
        // Raw position 412345 comes back from getData as 412.345, that is, divided by 1000.
        model->setMagnetPosition(1, 412345);
        wire = simulator::registerSimulatedPort(kCom, model);
        ASSERT_EQ(sensor.init(""), 1);
        ASSERT_EQ(sensor.openPort("COM14", 4800, 0), 1);
        // Online (a sensor in measuring mode answers nothing else), then one
        // magnet reading cycle, so the sensor device holds magnet 1's position.
        sensorlink::BlockingRequester requester(sensor.requestRunner());
        ASSERT_TRUE(requester.run(sensorlink::DeviceRequest::bringOnline(-1)).ok());
        sensor.executePDC("ReadMagnetPositionNow", nullptr);
        ASSERT_DOUBLE_EQ(sensor.getData(0), 412.345);
        // Emptied after the reading, so the proxy finds no sensor until a test adds one.
        Platform::instance()->clear();
    }

    void TearDown() override {
        sensor.closePort();
        platform::unregisterInProcessPort(kCom);
        Platform::instance()->clear();
    }

    std::shared_ptr<simulator::SensorModel> model;
    simulator::InProcessLine::Controller wire;
    TavrixAnalogSerialDevice sensor;
};

TEST_F(ProxyDeviceTest, TheFirstSampleFindsTheSensorDeviceAndLaterOnesCarryItsMagnetOne) {
    Platform::instance()->addDevice(&sensor);
    TavrixAnalogProxyDevice proxy;
    EXPECT_EQ(proxy.getUnit()->getUnitClass(), 14);
    EXPECT_EQ(proxy.getUnit()->getUnitType(), 0);
    // The sample that does the lookup still returns 0.0; only the next one carries the position.
    EXPECT_EQ(proxy.getData(0), 0.0);
    EXPECT_DOUBLE_EQ(proxy.getData(0), 412.345);
    // The channel index selects nothing: channel 7 gives the same value.
    EXPECT_DOUBLE_EQ(proxy.getData(7), 412.345);  // any channel
    EXPECT_EQ(proxy.calibrate(nullptr), 1);
}

TEST_F(ProxyDeviceTest, WithoutASensorDeviceEverySampleIsZeroAndTheLookupRepeats) {
    TavrixAnalogProxyDevice proxy;
    EXPECT_EQ(proxy.getData(0), 0.0);
    EXPECT_EQ(proxy.getData(3), 0.0);
    Platform::instance()->addDevice(&sensor);
    // The lookup runs again on each sample while nothing was found, so a sensor added late is
    // picked up, though that sample is still zero.
    EXPECT_EQ(proxy.getData(0), 0.0);  // this sample finds it
    EXPECT_DOUBLE_EQ(proxy.getData(0), 412.345);
}

TEST(ProxyDeviceDialog, OkTakesTheEditedNameCancelKeepsTheOldOne) {
    struct Case {
        const char* name;
        int button;
        const char* expected;
    };
    // Button 1 is OK and 2 is Cancel; doModal returns the clicked id, and only OK stores the typed
    // name.
    for (const Case& c : {Case{"ok", 1, "Rod 2"}, Case{"cancel", 2, "Proxy"}}) {
        SCOPED_TRACE(c.name);
        uikit::testing::ScopedScriptedAnswers answers;
        TavrixAnalogProxyDevice proxy;
        proxy.setDisplayName("Proxy");
        TavrixAnalogProxyDeviceDialog dialog;
        ASSERT_EQ(dialog.makeDialog(nullptr, static_cast<BaseObject*>(&proxy)), 1);
        EXPECT_FALSE(dialog.isBuilt());  // makeDialog only records the device
        // The scripted answer runs in place of the modal loop once doModal shows the dialog; it
        // types a name, clicks the case's button and returns the result that click set.
        answers->answerDialog([&](QDialog& shown) {
            EXPECT_EQ(shown.windowTitle(), "Configure Tavrix Analog Proxy");
            EXPECT_EQ(dialog.displayNameEdit()->text(), "Proxy");
            dialog.displayNameEdit()->setText("Rod 2");
            static_cast<QPushButton*>(dialog.control(c.button))->click();
            return shown.result();
        });
        EXPECT_EQ(dialog.doModal(), c.button);
        EXPECT_EQ(proxy.getDisplayName(), c.expected);
    }
}

}  // namespace
