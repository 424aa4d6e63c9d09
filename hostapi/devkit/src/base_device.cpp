/*
 * Holds the state every device shares: a display name kept under the "DisplayName" key, a class
 * name, an owned Unit, predefined commands keyed by internal name, and one data-arrival callback
 * behind its own mutex. The command, data and calibration hooks answer 0 here until a subclass
 * overrides them.
 */
#include "devkit/base_device.h"

const RuntimeClass BaseDevice::classBaseDevice{"BaseDevice", 0xFFFF, nullptr, &BaseObject::classBaseObject};

BaseDevice::BaseDevice() : unit_(std::make_unique<Unit>()) {}
BaseDevice::~BaseDevice() = default;

const RuntimeClass* BaseDevice::GetRuntimeClass() const { return &classBaseDevice; }

void BaseDevice::readConfig(IniStorage* storage) {
    if (storage) displayName_ = storage->getValue("DisplayName", displayName_);
}

void BaseDevice::writeConfig(IniStorage* storage) {
    if (storage) storage->setValue("DisplayName", displayName_);
}

std::string BaseDevice::getDisplayName() const { return displayName_; }

int BaseDevice::init(const std::string& configuration) {
    // An empty configuration keeps the display name that the constructor or readConfig set, and
    // any other text replaces it. It always reports success (1).
    if (!configuration.empty()) displayName_ = configuration;
    return 1;
}

int BaseDevice::executePDC(const std::string&, void*) { return 0; }
Unit* BaseDevice::getUnit() { return unit_.get(); }
double BaseDevice::getData(long) { return 0.0; }
int BaseDevice::calibrate(QWidget*) { return 0; }
std::string BaseDevice::getClassName() const { return className_; }

void BaseDevice::uponDataArrival(const Callback* callback, int, int, int) {
    std::lock_guard lock(callbackMutex_);
    // A null callback clears the handler by storing a default Callback. The three int arguments
    // are ignored.
    callback_ = callback ? *callback : Callback();
}

Callback BaseDevice::getInputDataCb() const {
    std::lock_guard lock(callbackMutex_);
    return callback_;
}

void BaseDevice::executeCallback(long value) const {
    std::lock_guard lock(callbackMutex_);
    const Callback cb = callback_;  // the handler may replace callback_
    cb.execute(value);
}

void BaseDevice::setPDC(const std::string& internalName, std::unique_ptr<PredefinedCommand> command) {
    // A second command under the same internal name replaces the first and destroys it.
    pdcs_[internalName] = std::move(command);
}

const PredefinedCommand* BaseDevice::getPDC(const std::string& internalName) const {
    auto it = pdcs_.find(internalName);
    return it == pdcs_.end() ? nullptr : it->second.get();
}

std::vector<const PredefinedCommand*> BaseDevice::getPDCs() const {
    std::vector<const PredefinedCommand*> out;
    // The pointers stay owned by the device and stay valid until setPDC replaces that command.
    for (const auto& [name, pdc] : pdcs_) out.push_back(pdc.get());
    return out;
}
