#pragma once
// What the machine tells about its serial devices: path, driver and, for USB
// adapters, their identity. Read from the device database (udev).
#include <string>
#include <vector>

namespace platform {

struct SerialDeviceInfo {
    std::string devicePath;    // /dev/ttyUSB0
    std::string driver;        // kernel driver of the device behind the line
    std::string vendorId;      // USB only: four hexadecimal digits
    std::string productId;
    std::string manufacturer;
    std::string product;
    std::string serialNumber;

    bool isUsb() const { return !vendorId.empty(); }
};

// The serial devices of the machine with hardware behind them, in the port
// table's numbering order.
std::vector<SerialDeviceInfo> listSerialDevices();
// What is known of one device path; only the path when nothing is.
SerialDeviceInfo describeSerialDevice(const std::string& devicePath);
// "USB vvvv:pppp manufacturer product" for a USB adapter, else empty.
std::string usbIdentity(const SerialDeviceInfo& info);

}  // namespace platform
