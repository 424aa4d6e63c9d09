#pragma once
// A second host device that carries the sensor's magnet-1 reading without
// owning the serial port: each sample is taken from the host's one sensor
// device, found by its class name the first time a sample is asked for.
#include <atomic>

#include "devkit/base_device.h"

class TavrixAnalogProxyDevice : public BaseDevice {
public:
    TavrixAnalogProxyDevice();
    ~TavrixAnalogProxyDevice() override;

    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classTavrixAnalogProxyDevice;
    static BaseObject* CreateObject();

    // The sensor device's magnet 1 position in millimetres, whatever the
    // channel. The call that first looks the sensor device up (and each
    // call while there is none) returns 0.0.
    double getData(long channel) override;
    // Nothing to set up: returns 1.
    int calibrate(QWidget* parent) override;

private:
    // Not owned; null until found. Once found it stays.
    std::atomic<BaseDevice*> targetDevice_{nullptr};
};
