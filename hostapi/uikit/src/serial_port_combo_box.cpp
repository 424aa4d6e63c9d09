#include "uikit/serial_port_combo_box.h"

namespace uikit {

SerialPortComboBox::SerialPortComboBox(QWidget* parent) : QComboBox(parent) {}

QString SerialPortComboBox::describePort(const platform::PortEntry& port, const platform::SerialDeviceInfo* device) {
    QString text = QStringLiteral("COM%1 - %2").arg(port.comNumber).arg(QString::fromStdString(port.devicePath));
    if (device != nullptr) {
        const std::string identity = platform::usbIdentity(*device);
        if (!identity.empty()) text += QStringLiteral(" (%1)").arg(QString::fromStdString(identity));
    }
    return text;
}

void SerialPortComboBox::fill(const std::vector<platform::PortEntry>& ports,
                              const std::vector<platform::SerialDeviceInfo>& devices) {
    clear();
    for (const auto& port : ports) {
        const platform::SerialDeviceInfo* device = nullptr;
        for (const auto& d : devices)
            if (d.devicePath == port.devicePath) device = &d;
        addItem(describePort(port, device), static_cast<int>(port.comNumber));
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
        addItem(QStringLiteral("COM%1").arg(port), port);
        index = count() - 1;
    }
    setCurrentIndex(index);
}

int SerialPortComboBox::getSelectedPort() const {
    const int index = currentIndex();
    return index < 0 ? 0 : itemData(index).toInt();
}

}  // namespace uikit
