/*
 * A combo box of serial ports whose item data is each port's COM number. fill labels every port
 * with its device path and, when known, its USB identity, marks those the presence check finds
 * missing, and keeps the check for selectPort. selectPort adds a bare entry for a port not in the
 * list, so fill or init must run first to set the check. init fills from the platform port table
 * with fill's default check, and getSelectedPort reads the COM number back.
 */
#include "uikit/serial_port_combo_box.h"

#include <unistd.h>

#include "platform/serial_line.h"

namespace uikit {
namespace {
const QString kNotPresent = QStringLiteral(" (not present)");
}  // namespace

SerialPortComboBox::SerialPortComboBox(QWidget* parent) : QComboBox(parent) {}

QString SerialPortComboBox::describePort(const platform::PortEntry& port, const platform::SerialDeviceInfo* device) {
    // For example port 4 at /dev/ttyUSB0 reads "COM4 - /dev/ttyUSB0", followed by the USB identity
    // in parentheses when it is not empty.
    QString text = QStringLiteral("COM%1 - %2").arg(port.comNumber).arg(QString::fromStdString(port.devicePath));
    if (device != nullptr) {
        const std::string identity = platform::usbIdentity(*device);
        if (!identity.empty()) text += QStringLiteral(" (%1)").arg(QString::fromStdString(identity));
    }
    return text;
}

// In-process ports count as present without a device path; any other port needs a non-empty path
// that exists.
bool SerialPortComboBox::isPortPresent(unsigned comNumber, const std::string& devicePath) {
    // A link to a pseudo-terminal that has gone (a stopped simulator) does
    // not count: access() follows links.
    return platform::isInProcessPort(comNumber) || (!devicePath.empty() && ::access(devicePath.c_str(), F_OK) == 0);
}

void SerialPortComboBox::fill(const std::vector<platform::PortEntry>& ports,
                              const std::vector<platform::SerialDeviceInfo>& devices, PresenceCheck isPresent) {
    isPresent_ = std::move(isPresent);
    clear();
    for (const auto& port : ports) {
        const platform::SerialDeviceInfo* device = nullptr;
        // The last device with the same path wins; with no match the pointer stays null and the
        // text has no identity.
        for (const auto& d : devices)
            if (d.devicePath == port.devicePath) device = &d;
        QString text = describePort(port, device);
        if (!isPresent_(port.comNumber, port.devicePath)) text += kNotPresent;
        addItem(text, static_cast<int>(port.comNumber));
    }
}

void SerialPortComboBox::init() {
    const auto ports = platform::portTable();
    std::vector<platform::SerialDeviceInfo> devices;
    for (const auto& port : ports) devices.push_back(platform::describeSerialDevice(port.devicePath));
    fill(ports, devices);
}

void SerialPortComboBox::selectPort(int port) {
    int index = findData(port);
    if (index < 0) {
        // No device path is known for a port outside the list, so the check gets an empty one.
        const bool present = isPresent_(static_cast<unsigned>(port), std::string());
        addItem(QStringLiteral("COM%1").arg(port) + (present ? QString() : kNotPresent), port);
        index = count() - 1;
    }
    setCurrentIndex(index);
}

int SerialPortComboBox::getSelectedPort() const {
    const int index = currentIndex();
    // 0 when the box is empty or nothing is selected.
    return index < 0 ? 0 : itemData(index).toInt();
}

}  // namespace uikit
