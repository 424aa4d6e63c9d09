#pragma once
// A drop-down list of the machine's serial ports. Each item carries its COM
// number as item data; its text shows the COM number, the device path and,
// for a USB adapter, its identity. A port with no device behind it (a
// registry entry whose path has gone, a stored port whose adapter is
// unplugged) is marked "(not present)".
#include <QComboBox>

#include <functional>
#include <string>
#include <vector>

#include "platform/port_table.h"
#include "platform/serial_device_info.h"

namespace uikit {

class SerialPortComboBox : public QComboBox {
public:
    // Whether a port has a device behind it; the device path is empty for a
    // port that the port table does not name.
    using PresenceCheck = std::function<bool(unsigned comNumber, const std::string& devicePath)>;

    explicit SerialPortComboBox(QWidget* parent = nullptr);

    // Fills the list with the ports of the port table.
    void init();
    // Fills the list with given ports (init() passes the machine's), asking
    // `isPresent` which have a device behind them, here and in selectPort.
    void fill(const std::vector<platform::PortEntry>& ports, const std::vector<platform::SerialDeviceInfo>& devices,
              PresenceCheck isPresent = isPortPresent);
    // Selects the item of port n. A port that is not in the list (a stored
    // port whose adapter is gone, or one served inside the program) gets an
    // item of its own, so that the selection keeps naming the port in force.
    void selectPort(int port);
    // The port of the selected item, 0 when none is selected.
    int getSelectedPort() const;

    static QString describePort(const platform::PortEntry& port, const platform::SerialDeviceInfo* device);
    // A port served inside the program, or one whose device path exists.
    static bool isPortPresent(unsigned comNumber, const std::string& devicePath);

private:
    PresenceCheck isPresent_ = isPortPresent;
};

}  // namespace uikit
