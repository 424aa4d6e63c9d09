#include "plugin/base_tavrix_analog_test_segment.h"

#include <cstdio>
#include <functional>
#include <vector>

#include "basekit/error.h"
#include "basekit/registry_config.h"
#include "basekit/state_machine.h"
#include "devkit/base_device.h"
#include "devkit/platform_services.h"
#include "devkit/raw_channel_manager.h"
#include "plugin/brick_strings.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "testkit/app.h"
#include "testkit/method.h"
#include "testkit/variable_manager.h"

namespace {

// The segments' step machines take their results on the device's worker
// thread, where the result is made: the handler runs there at once instead
// of being posted to the host's thread, which may not take posted work when
// a result comes (it sleeps between two points without an event loop, or
// waits in a modal question while bring-online runs). What the handler
// changes, the step and the failure count, is atomic; the status text is
// guarded.
void runOnResultThread(std::function<void()> handle) { handle(); }

const RuntimeClassRegistration registration(&BaseTavrixAnalogTestSegment::classBaseTavrixAnalogTestSegment);

}  // namespace

const RuntimeClass BaseTavrixAnalogTestSegment::classBaseTavrixAnalogTestSegment{
    "BaseTavrixAnalogTestSegment", 0xFFFF, &BaseTavrixAnalogTestSegment::CreateObject,
    &BaseTestSegment::classBaseTestSegment};

BaseObject* BaseTavrixAnalogTestSegment::CreateObject() { return new BaseTavrixAnalogTestSegment; }

const RuntimeClass* BaseTavrixAnalogTestSegment::GetRuntimeClass() const { return &classBaseTavrixAnalogTestSegment; }

BaseTavrixAnalogTestSegment::BaseTavrixAnalogTestSegment()
    // Errors are filed under the base's name, also by derived segments.
    : errorSource_(classBaseTavrixAnalogTestSegment.className),
      resourceModule_(plugin::brickModule()),
      stateCallback_(std::make_unique<Callback>(this, &BaseTavrixAnalogTestSegment::stateEventArrived, 10)) {
    RegistryConfig registry;
    if (registry.setStorage(plugin::kHostRegistryKey, 0) == 1) {
        sqlServer_ = registry.getValue("SQLServer", "");
        sqlDatabase_ = registry.getValue("SQLDatabase", "");
    }
}

BaseTavrixAnalogTestSegment::~BaseTavrixAnalogTestSegment() {
    // A segment deleted while it is current must not be called by the hub,
    // nor by a result still on its way.
    StateMachine::instance()->getEventHub()->removeHandler(stateCallback_.get(), kEventStatusWindowReady);
    requests_.reset();
}

int BaseTavrixAnalogTestSegment::isValid() {
    device_ = dynamic_cast<TavrixAnalogSerialDevice*>(Platform::instance()->findDeviceOfClass(plugin::kSensorDeviceClass));
    if (device_ != nullptr) return 1;
    error_.set(1, plugin::kStringNoDeviceFound, errorSource_, resourceModule_, 0, 0, 0);
    return 0;
}

void BaseTavrixAnalogTestSegment::beginSegment() {
    step_ = 0;
    failures_ = 0;
    if (device_ != nullptr)
        requests_ = std::make_unique<sensorlink::RequestOwner>(device_->requestRunner(), &runOnResultThread,
                                                               requestPolicy());
    if (useStatusWindow_ == 1) performStateHandshake();
}

void BaseTavrixAnalogTestSegment::performStateHandshake() {
    EventHub* hub = StateMachine::instance()->getEventHub();
    hub->addHandler(stateCallback_.get(), kEventStatusWindowReady);
    hub->raise(0, 0, kEventSegmentBegins);
}

void BaseTavrixAnalogTestSegment::endSegment() {
    std::unique_ptr<uikit::StatusWindow> closing;
    {
        std::lock_guard lock(statusWindowMutex_);
        closing = std::move(statusWindow_);
    }
    closing.reset();
    // Waits for a handler that is running on the worker; a result that has
    // not come yet is dropped.
    requests_.reset();
    StateMachine::instance()->getEventHub()->removeHandler(stateCallback_.get(), kEventStatusWindowReady);
}

void BaseTavrixAnalogTestSegment::onDeviceResult(int) {}

sensorlink::RequestPolicy BaseTavrixAnalogTestSegment::requestPolicy() { return {}; }

void BaseTavrixAnalogTestSegment::onStateEvent(long) {}

void BaseTavrixAnalogTestSegment::stateEventArrived(long value) {
    if (useStatusWindow_ == 1 || statusWindowOnStateEvent_) {
        // Over the host's window that the event names (none: on its own).
        auto opened = std::make_unique<uikit::StatusWindow>(windowFromEventValue(value));
        opened->setMessage("");
        // A second event 102 replaces the window rather than orphaning it.
        std::lock_guard lock(statusWindowMutex_);
        statusWindow_ = std::move(opened);
    }
    onStateEvent(value);
}

void BaseTavrixAnalogTestSegment::submit(const sensorlink::DeviceRequest& request) {
    requests_->submit(request, [this](const sensorlink::RequestResult& result) {
        onDeviceResult(result.ok() ? plugin::kRequestSucceeded : plugin::kRequestFailed);
    });
}

void BaseTavrixAnalogTestSegment::readField(int field) {
    submit(sensorlink::DeviceRequest::read(static_cast<uint8_t>(field)));
}

void BaseTavrixAnalogTestSegment::writeField(int field, int32_t value) {
    submit(sensorlink::DeviceRequest::write(static_cast<uint8_t>(field), value));
}

void BaseTavrixAnalogTestSegment::requestBringOnline(int attempts) {
    submit(sensorlink::DeviceRequest::bringOnline(attempts));
}

int32_t BaseTavrixAnalogTestSegment::getField(int field) const {
    return device_->getDataElement(static_cast<uint8_t>(field));
}

std::string BaseTavrixAnalogTestSegment::statusText() const {
    std::lock_guard lock(statusTextMutex_);
    return statusText_;
}

void BaseTavrixAnalogTestSegment::setStatusText(const std::string& text) {
    std::lock_guard lock(statusTextMutex_);
    statusText_ = text;
}

void BaseTavrixAnalogTestSegment::showStatus() {
    const std::string text = statusText();
    std::lock_guard lock(statusWindowMutex_);
    if (statusWindow_) statusWindow_->setMessage(text);
}

QWidget* BaseTavrixAnalogTestSegment::statusWindow() const {
    std::lock_guard lock(statusWindowMutex_);
    return statusWindow_ ? statusWindow_->window() : nullptr;
}

void BaseTavrixAnalogTestSegment::showStatus(const std::string& text) {
    setStatusText(text);
    showStatus();
}

void BaseTavrixAnalogTestSegment::goToNextSegment() {
    step_ = kStepFinished;
    getMethod()->nextTestSegment(-1, -1);
}

void BaseTavrixAnalogTestSegment::goToPostTest() {
    step_ = kStepFinished;
    getMethod()->gotoPostTest(0);
}

void BaseTavrixAnalogTestSegment::reportFailure(const std::string& text, bool abortsMethod) {
    setStatusText(text);
    reportAbort(text);
    if (!abortsMethod) setTestStatus(plugin::kTestStatusSegmentFailed);
}

void BaseTavrixAnalogTestSegment::reportAbort(const std::string& message) {
    const std::string text = std::string("Abort in ") + GetRuntimeClass()->className + " : " + message;
    const Error warning(text);
    Sample* sample = App::instance()->getSample(-1);
    Specimen* specimen = sample != nullptr ? sample->getCurrentSpecimen() : nullptr;
    if (specimen != nullptr) specimen->addWarnings(warning);
}

void BaseTavrixAnalogTestSegment::setTestStatus(int status) {
    if (Variable* v = VariableManager::instance()->getVariable(kTestStatusVariable))
        v->setValue(static_cast<double>(status), -1, 1, 0);
}

ObjectArray* BaseTavrixAnalogTestSegment::findPowerSupplies() {
    auto* supplies = new ObjectArray;
    for (RawChannelManager* manager : Platform::instance()->getRawChannelManagers()) {
        const std::vector<std::string> names = manager->getDeviceNames();
        for (const std::string& name : names) {
            BaseDevice* device = manager->getDevice(name);
            if (device != nullptr && device->isPowerSupply() == 1) supplies->add(device);
        }
    }
    return supplies;
}

BaseDevice* BaseTavrixAnalogTestSegment::firstPowerSupply() {
    const std::unique_ptr<ObjectArray> supplies(findPowerSupplies());
    return supplies->size() > 0 ? static_cast<BaseDevice*>(supplies->at(0)) : nullptr;
}
