#include "uikit/serial_port_combo_box.h"

#include <gtest/gtest.h>

namespace {

TEST(SerialPortComboBox, ItemsCarryThePortNumberAndNamePathAndUsbIdentity) {
    uikit::SerialPortComboBox box;
    platform::SerialDeviceInfo usb;
    usb.devicePath = "/dev/ttyUSB0";
    usb.driver = "usb-serial";
    usb.vendorId = "1a2b";
    usb.productId = "3c4d";
    usb.manufacturer = "Maker";
    usb.product = "Serial Cable";
    box.fill({{1, "/dev/ttyS0", false}, {3, "/dev/ttyUSB0", false}, {7, "/dev/pts/4", true}}, {usb});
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

TEST(SerialPortComboBox, AnEmptyListSelectsNoPort) {
    uikit::SerialPortComboBox box;
    box.fill({}, {});
    EXPECT_EQ(box.getSelectedPort(), 0);
}

}  // namespace
