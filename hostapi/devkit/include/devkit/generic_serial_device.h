#pragma once
// The host's serial device base: the port handle, the line settings and the
// port-open flag.
#include <atomic>
#include <memory>
#include <string>

#include "devkit/base_device.h"
#include "platform/serial_line.h"

class GenericSerialDevice : public BaseDevice {
public:
    GenericSerialDevice();
    ~GenericSerialDevice() override;
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classGenericSerialDevice;

    // The base's two-argument open: opens the port with the line settings.
    virtual int openPort(const std::string& portName, unsigned long baudRate);
    virtual int closePort();
    virtual int purgePort();

    bool isPortOpen() const { return portOpen_.load(); }
    // The open port's line, for code that talks on it directly while the
    // device has no request running (a firmware download); null when no
    // port is open. Valid until closePort.
    platform::SerialLine* portHandle() const { return port_.get(); }

protected:
    std::unique_ptr<platform::SerialLine> port_;  // empty when no port is open
    platform::LineSettings lineSettings_;
    std::atomic<bool> portOpen_{false};
};
