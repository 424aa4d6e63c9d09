#include "plugin/tavrix_analog_proxy_device.h"

#include "devkit/platform_services.h"

const RuntimeClass TavrixAnalogProxyDevice::classTavrixAnalogProxyDevice{
    "TavrixAnalogProxyDevice", 0xFFFF, &TavrixAnalogProxyDevice::CreateObject, &BaseDevice::classBaseDevice};

namespace {
const RuntimeClassRegistration registration(&TavrixAnalogProxyDevice::classTavrixAnalogProxyDevice);
// The unit record of the sensor device, so that the host treats both alike.
constexpr int kUnitClass = 14;
constexpr int kUnitType = 0;
}  // namespace

BaseObject* TavrixAnalogProxyDevice::CreateObject() { return new TavrixAnalogProxyDevice; }

const RuntimeClass* TavrixAnalogProxyDevice::GetRuntimeClass() const { return &classTavrixAnalogProxyDevice; }

TavrixAnalogProxyDevice::TavrixAnalogProxyDevice() {
    getUnit()->setUnitClass(kUnitClass);
    getUnit()->setUnitType(kUnitType);
}

TavrixAnalogProxyDevice::~TavrixAnalogProxyDevice() = default;

double TavrixAnalogProxyDevice::getData(long) {
    if (BaseDevice* target = targetDevice_.load()) return target->getData(0);
    // The sample that finds the sensor device is not taken from it yet.
    targetDevice_.store(Platform::instance()->findDeviceOfClass("TavrixAnalogSerialDevice"));
    return 0.0;
}

int TavrixAnalogProxyDevice::calibrate(QWidget*) { return 1; }
