#pragma once
// COM port names and the device paths they stand for.
//
// Explicit entries come first: values "COMn" of the registry key
// HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM, each holding a device
// path. The machine's serial devices then take the free numbers from COM1
// upwards, in this order: on-board ports (/dev/ttyS*, only those with
// hardware behind them) by number, then /dev/ttyUSB* by number, then
// /dev/ttyACM* by number. A device already named by an explicit entry is not
// numbered again. The same set of devices always gives the same numbers.
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct PortEntry {
    unsigned comNumber = 0;
    std::string devicePath;
    bool explicitEntry = false;  // from the registry
};

// Parses "\\.\COMn", "COMn" (any case) and "n"; a leading underscore is NOT
// dropped here. Returns the number, or nothing when the text is not such a name.
std::optional<unsigned> parseComName(const std::string& name);

// The whole table, sorted by COM number.
std::vector<PortEntry> portTable();

// The table built from explicit entries and a list of machine devices
// (exposed for tests; portTable() passes the real ones).
std::vector<PortEntry> buildPortTable(const std::vector<PortEntry>& explicitEntries,
                                      const std::vector<std::string>& machineDevices);

// The machine's serial device paths as found under /sys/class/tty, in the
// numbering order above.
std::vector<std::string> machineSerialDevices();

// Puts device paths into the numbering order above; paths of other kinds of
// device are left out (exposed for tests).
std::vector<std::string> orderMachineDevices(const std::vector<std::string>& devicePaths);

// The device path of COMn, or nothing.
std::optional<std::string> devicePathOfCom(unsigned comNumber);

}  // namespace platform
