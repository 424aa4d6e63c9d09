/*
 * Describes serial devices through libudev. The last component of the device path names a tty
 * device. Its parent gives the driver, or the parent's subsystem when there is no driver. The
 * nearest usb_device ancestor gives the vendor, product and serial attributes. When udev or the
 * tty cannot be found, the result holds only the device path. usbIdentity turns the USB fields
 * into a one-line label.
 */
#include "platform/serial_device_info.h"

#include <libudev.h>

#include <memory>

#include "platform/port_table.h"

namespace platform {
namespace {

// One deleter for both libudev types, so the context and the tty device can each sit in a
// unique_ptr.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

// libudev gives null for a missing attribute, and that becomes an empty string.
std::string text(const char* value) { return value ? value : ""; }

SerialDeviceInfo describe(udev* context, const std::string& devicePath) {
    SerialDeviceInfo info;
    info.devicePath = devicePath;
    const auto slash = devicePath.find_last_of('/');
    // For example, "/dev/ttyUSB0" gives "ttyUSB0", and a path with no slash is used whole.
    const std::string name = slash == std::string::npos ? devicePath : devicePath.substr(slash + 1);
    std::unique_ptr<udev_device, UdevDeleter> tty(udev_device_new_from_subsystem_sysname(context, "tty", name.c_str()));
    // No tty of that name: the info keeps only its path.
    if (!tty) return info;
    // Parents found this way belong to tty and are not wrapped in the deleter.
    if (udev_device* parent = udev_device_get_parent(tty.get())) {
        info.driver = text(udev_device_get_driver(parent));
        if (info.driver.empty()) info.driver = text(udev_device_get_subsystem(parent));
    }
    if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty.get(), "usb", "usb_device")) {
        info.vendorId = text(udev_device_get_sysattr_value(usb, "idVendor"));
        info.productId = text(udev_device_get_sysattr_value(usb, "idProduct"));
        info.manufacturer = text(udev_device_get_sysattr_value(usb, "manufacturer"));
        info.product = text(udev_device_get_sysattr_value(usb, "product"));
        info.serialNumber = text(udev_device_get_sysattr_value(usb, "serial"));
    }
    return info;
}

}  // namespace

SerialDeviceInfo describeSerialDevice(const std::string& devicePath) {
    std::unique_ptr<udev, UdevDeleter> context(udev_new());
    if (!context) {
        SerialDeviceInfo info;
        info.devicePath = devicePath;
        return info;
    }
    return describe(context.get(), devicePath);
}

std::vector<SerialDeviceInfo> listSerialDevices() {
    std::vector<SerialDeviceInfo> devices;
    std::unique_ptr<udev, UdevDeleter> context(udev_new());
    // One context serves every device, and the list keeps the order of machineSerialDevices.
    for (const auto& path : machineSerialDevices()) {
        if (context)
            devices.push_back(describe(context.get(), path));
        else {
            SerialDeviceInfo bare;
            bare.devicePath = path;
            devices.push_back(bare);
        }
    }
    return devices;
}

std::string usbIdentity(const SerialDeviceInfo& info) {
    if (!info.isUsb()) return {};
    // For example, vendor "1234", product id "abcd" and product "Bridge" with no manufacturer give
    // "USB 1234:abcd Bridge".
    std::string identity = "USB " + info.vendorId + ":" + info.productId;
    if (!info.manufacturer.empty()) identity += " " + info.manufacturer;
    if (!info.product.empty()) identity += " " + info.product;
    return identity;
}

}  // namespace platform
