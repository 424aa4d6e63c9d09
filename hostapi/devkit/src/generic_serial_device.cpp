/*
 * Wraps one serial line for a device. openPort opens it by name and applies lineSettings_, while
 * closePort and purgePort act on whatever line is open.
 */
#include "devkit/generic_serial_device.h"

const RuntimeClass GenericSerialDevice::classGenericSerialDevice{"GenericSerialDevice", 0xFFFF, nullptr,
                                                                 &BaseDevice::classBaseDevice};

GenericSerialDevice::GenericSerialDevice() = default;
GenericSerialDevice::~GenericSerialDevice() = default;

const RuntimeClass* GenericSerialDevice::GetRuntimeClass() const { return &classGenericSerialDevice; }

int GenericSerialDevice::openPort(const std::string& portName, unsigned long) {
    // While a port is open, a call returns 1 without reopening, even for another name. The second
    // argument is unused.
    if (portOpen_) return 1;
    int error = 0;
    port_ = platform::openSerialLine(portName, error);
    // A line that opens but rejects the settings is dropped again, so portOpen_ stays false.
    if (!port_ || port_->applySettings(lineSettings_) != 0) {
        port_.reset();
        return 0;
    }
    portOpen_ = true;
    return 1;
}

int GenericSerialDevice::closePort() {
    port_.reset();
    portOpen_ = false;
    return 1;
}

int GenericSerialDevice::purgePort() { return port_ && port_->purge() == 0 ? 1 : 0; }
