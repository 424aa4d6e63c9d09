#include "uikit/serial_port_combo_box.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/serial_line.h"
#include "platform/testing/temp_dir.h"

namespace {

bool everyPortPresent(unsigned, const std::string&) { return true; }

TEST(SerialPortComboBox, ItemsCarryThePortNumberAndNamePathAndUsbIdentity) {
    uikit::SerialPortComboBox box;
    platform::SerialDeviceInfo usb;
    usb.devicePath = "/dev/ttyUSB0";
    usb.driver = "usb-serial";
    usb.vendorId = "1a2b";
    usb.productId = "3c4d";
    usb.manufacturer = "Maker";
    usb.product = "Serial Cable";
    box.fill({{1, "/dev/ttyS0", false}, {3, "/dev/ttyUSB0", false}, {7, "/dev/pts/4", true}}, {usb}, everyPortPresent);
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(0).toStdString(), "COM1 - /dev/ttyS0");
    EXPECT_EQ(box.itemText(1).toStdString(), "COM3 - /dev/ttyUSB0 (USB 1a2b:3c4d Maker Serial Cable)");
    EXPECT_EQ(box.itemText(2).toStdString(), "COM7 - /dev/pts/4");

    box.selectPort(3);
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(box.getSelectedPort(), 3);
    // A port that is not in the list gets an item, and stays the selection.
    box.selectPort(12);
    EXPECT_EQ(box.count(), 4);
    EXPECT_EQ(box.getSelectedPort(), 12);
    box.selectPort(7);
    EXPECT_EQ(box.getSelectedPort(), 7);
    EXPECT_EQ(box.count(), 4);
}

// A port with no device behind it is listed, marked, in the list and when
// it is selected without being in the list.
TEST(SerialPortComboBox, PortsWithoutADeviceAreMarkedNotPresent) {
    uikit::SerialPortComboBox box;
    box.fill({{1, "/dev/ttyS0", false}, {9, "/tmp/gone-sensor", true}}, {},
             [](unsigned com, const std::string&) { return com == 1 || com == 4; });
    EXPECT_EQ(box.itemText(0).toStdString(), "COM1 - /dev/ttyS0");
    EXPECT_EQ(box.itemText(1).toStdString(), "COM9 - /tmp/gone-sensor (not present)");
    box.selectPort(7);
    EXPECT_EQ(box.currentText().toStdString(), "COM7 (not present)");
    EXPECT_EQ(box.getSelectedPort(), 7);
    box.selectPort(4);
    EXPECT_EQ(box.currentText().toStdString(), "COM4");
}

// What counts as present on the machine: a path that exists (a link only
// when its target does), or a port served inside the program.
TEST(SerialPortComboBox, APortIsPresentWhenItsDeviceExistsOrItIsServedInProcess) {
    testsupport::TempDir dir;
    const std::string device = dir.write("ttyX", "");
    const std::string deadLink = dir.file("sensor");
    ASSERT_EQ(::symlink(dir.file("pts-gone").c_str(), deadLink.c_str()), 0);
    platform::registerInProcessPort(31, [](int& error) {
        error = ENODEV;
        return std::unique_ptr<platform::SerialLine>();
    });
    const struct {
        unsigned com;
        std::string path;
        bool present;
    } cases[] = {
        {5, device, true},
        {5, dir.file("missing"), false},
        {5, deadLink, false},
        {5, "", false},
        {31, "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uikit::SerialPortComboBox::isPortPresent(c.com, c.path), c.present) << c.com << " " << c.path;
    platform::unregisterInProcessPort(31);
}

TEST(SerialPortComboBox, AnEmptyListSelectsNoPort) {
    uikit::SerialPortComboBox box;
    box.fill({}, {});
    EXPECT_EQ(box.getSelectedPort(), 0);
}

}  // namespace
