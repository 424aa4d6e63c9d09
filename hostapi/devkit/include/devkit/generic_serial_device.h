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

protected:
    std::unique_ptr<platform::SerialLine> port_;  // empty when no port is open
    platform::LineSettings lineSettings_;
    std::atomic<bool> portOpen_{false};
};
