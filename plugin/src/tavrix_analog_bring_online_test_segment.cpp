#include "plugin/tavrix_analog_bring_online_test_segment.h"

#include <cstdio>

#include "basekit/registry_config.h"
#include "devkit/base_device.h"
#include "devkit/platform_services.h"
#include "plugin/brick_strings.h"
#include "sensorlink/field_catalogue.h"
#include "testkit/method.h"
#include "testkit/variable_manager.h"
#include "uikit/modal_questions.h"

namespace {

constexpr double kNoWaitYet = -1.0;

const RuntimeClassRegistration registration(
    &TavrixAnalogBringOnlineTestSegment::classTavrixAnalogBringOnlineTestSegment);

}  // namespace

const RuntimeClass TavrixAnalogBringOnlineTestSegment::classTavrixAnalogBringOnlineTestSegment{
    "TavrixAnalogBringOnlineTestSegment", 0xFFFF, &TavrixAnalogBringOnlineTestSegment::CreateObject,
    &BaseTavrixAnalogTestSegment::classBaseTavrixAnalogTestSegment};

BaseObject* TavrixAnalogBringOnlineTestSegment::CreateObject() { return new TavrixAnalogBringOnlineTestSegment; }

const RuntimeClass* TavrixAnalogBringOnlineTestSegment::GetRuntimeClass() const {
    return &classTavrixAnalogBringOnlineTestSegment;
}

TavrixAnalogBringOnlineTestSegment::TavrixAnalogBringOnlineTestSegment() {
    // Read once per segment object: a change needs a new method load.
    RegistryConfig registry;
    if (registry.setStorage(plugin::kHostRegistryKey, 0) == 1)
        manualMode_ = registry.getValue(kManualModeValue, manualMode_);
}

int TavrixAnalogBringOnlineTestSegment::isValid() {
    const int found = BaseTavrixAnalogTestSegment::isValid();
    if (found != 1) return found;
    if (!manualMode()) {
        powerSupply_ = Platform::instance()->findDeviceOfClass(powerSupplyClass_);
        if (powerSupply_ == nullptr) {
            error_.set(1, plugin::kStringNoPowerSupplyOfClass, errorSource_, resourceModule_, 0, 0, 0);
            return 0;
        }
    }
    timeChannel_ = VariableManager::instance()->getChannel(kTimeChannel);
    if (timeChannel_ == nullptr) {
        // The power-off wait has no clock without it.
        error_ = Error(std::string("The host has no \"") + kTimeChannel + "\" channel", errorSource_);
        return 0;
    }
    return 1;
}

void TavrixAnalogBringOnlineTestSegment::readConfig(IniStorage* storage) {
    BaseTavrixAnalogTestSegment::readConfig(storage);
    if (storage == nullptr) return;
    powerSupplyClass_ = storage->getValue("PSDevClass", "");
    abortOnError_ = static_cast<int>(storage->getNumber("AbortOnError", abortOnError_, kFlagRange));
}

void TavrixAnalogBringOnlineTestSegment::writeConfig(IniStorage* storage) {
    BaseTavrixAnalogTestSegment::writeConfig(storage);
    if (storage == nullptr) return;
    storage->setValue("PSDevClass", powerSupplyClass_);
    storage->setValue("AbortOnError", static_cast<long>(abortOnError_));
}

std::string TavrixAnalogBringOnlineTestSegment::getDisplayName() {
    displayName_ = "Tavrix Analog Bring Online";
    return displayName_;
}

double TavrixAnalogBringOnlineTestSegment::now() const { return timeChannel_->getValue(-1); }

void TavrixAnalogBringOnlineTestSegment::switchPower(bool on) {
    if (manualMode()) {
        // Modal: returns once the operator has done it and confirmed.
        uikit::messageBox(on ? "Turn On PS" : "Turn Off PS", platform::kMbOk, statusWindow());
        return;
    }
    // A supply that does not switch shows up as a failed bring-online.
    powerSupply_->executePDC(on ? "TurnOnVoltage" : "TurnOffVoltage", nullptr);
}

void TavrixAnalogBringOnlineTestSegment::newPoint() {
    switch (step_.load()) {
        case kStepTurnOffPower:
            showStatus("Turning off power");
            waitStart_ = kNoWaitYet;
            step_ = kStepWaitPowerOff;
            switchPower(false);
            break;
        case kStepWaitPowerOff:
            if (waitStart_ == kNoWaitYet) {
                char text[48];
                std::snprintf(text, sizeof text, "Waiting for %.01f sec", kPowerOffSeconds);
                showStatus(text);
                waitStart_ = now();
            } else if (now() - waitStart_ > kPowerOffSeconds) {
                step_ = kStepPostBringOnline;
            }
            break;
        case kStepPostBringOnline:
            // The request waits for the sensor while the next point switches
            // the supply on.
            step_ = kStepTurnOnPower;
            postBringOnline(kBringOnlineAttempts);
            break;
        case kStepTurnOnPower:
            step_ = kStepAwaitOnline;
            showStatus("Attempting to communicate with device...");
            switchPower(true);
            break;
        case kStepReleaseSecurity:
            showStatus("Releasing security...");
            step_ = kStepAwaitRelease;
            writeField(sensorlink::field::kSecurityRelease, sensorlink::kSecurityReleaseCode);
            break;
        case kStepNextSegment:
            goToNextSegment();
            break;
        case kStepPostTest:
            goToPostTest();
            break;
        default:  // waiting for a device result, or done
            break;
    }
}

void TavrixAnalogBringOnlineTestSegment::onDeviceResult(int result) {
    const int32_t at = step_.load();
    if (result == plugin::kRequestSucceeded) {
        step_ = at == kStepAwaitOnline ? kStepReleaseSecurity : kStepNextSegment;
        return;
    }
    const int failed = ++failures_;
    if (failed == kFailuresThatEnd) {
        const std::string text = at == kStepAwaitOnline ? "Unable to communicate with Tavrix Analog device"
                                                        : "Unable to release security";
        reportFailure(text, abortOnError_ == 1);
        step_ = abortOnError_ == 1 ? kStepPostTest : kStepNextSegment;
    } else if (failed < kFailuresThatEnd) {
        // A failed bring-online repeats the whole power cycle.
        step_ = at == kStepAwaitOnline ? kStepTurnOffPower : kStepReleaseSecurity;
    }
}
