#include "plugin/tavrix_analog_bring_online_test_segment.h"

#include <cstdio>

#include "basekit/registry_config.h"
#include "devkit/base_device.h"
#include "devkit/platform_services.h"
#include "devkit/power_supply_device.h"
#include "plugin/brick_strings.h"
#include "sensorlink/field_catalogue.h"
#include "testkit/method.h"
#include "testkit/variable_manager.h"
#include "uikit/modal_questions.h"

namespace {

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

bool TavrixAnalogBringOnlineTestSegment::switchPower(bool on) {
    if (manualMode()) {
        // Modal: returns once the operator has done it and confirmed.
        uikit::messageBox(on ? "Turn On PS" : "Turn Off PS", platform::kMbOk, statusWindow());
        return true;
    }
    const char* command = on ? PowerSupplyDevice::kTurnOnVoltage : PowerSupplyDevice::kTurnOffVoltage;
    if (powerSupply_->executePDC(command, nullptr) == 1) return true;
    // A supply left as it was would pass a sensor that was never switched:
    // the segment ends here with what failed and where.
    const auto* supply = dynamic_cast<const PowerSupplyDevice*>(powerSupply_);
    const std::string text = "Power supply " +
                             (supply != nullptr ? supply->where() + ": " + supply->lastError()
                                                : "\"" + powerSupply_->getDisplayName() + "\": " + command + " failed");
    reportFailure(text, abortOnError_ == 1);
    step_ = abortOnError_ == 1 ? kStepPostTest : kStepNextSegment;
    return false;
}

void TavrixAnalogBringOnlineTestSegment::newPoint() {
    switch (step_.load()) {
        case kStepTurnOffPower:
            showStatus("Turning off power");
            step_ = kStepWaitPowerOff;
            if (!switchPower(false)) break;  // the segment has ended
            // The wait counts from the supply's confirmation, not from the
            // next point.
            startPowerOffWait();
            break;
        case kStepWaitPowerOff:
            if (now() - waitStart_ <= kPowerOffSeconds) break;
            // The wait is over: the sensor is powered and asked in this
            // same point.
            step_ = kStepPostBringOnline;
            [[fallthrough]];
        case kStepPostBringOnline:
            // The supply is switched on before the request is armed, so that
            // no attempt is spent on a sensor without power (in manual mode,
            // none while the operator reaches for the switch).
            showStatus("Attempting to communicate with device...");
            step_ = kStepAwaitOnline;
            if (switchPower(true)) requestBringOnline(kBringOnlineAttempts);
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

void TavrixAnalogBringOnlineTestSegment::startPowerOffWait() {
    char text[48];
    std::snprintf(text, sizeof text, "Waiting for %.01f sec", kPowerOffSeconds);
    showStatus(text);
    waitStart_ = now();
}

void TavrixAnalogBringOnlineTestSegment::onDeviceResult(int result) {
    const int32_t at = step_.load();
    if (at != kStepAwaitOnline && at != kStepAwaitRelease) return;  // the segment has ended already
    const bool bringingOnline = at == kStepAwaitOnline;
    if (result == plugin::kRequestSucceeded) {
        step_ = bringingOnline ? kStepReleaseSecurity : kStepNextSegment;
        return;
    }
    const int failed = ++failures_;
    if (failed == kFailuresThatEnd) {
        const std::string text =
            bringingOnline ? "Unable to communicate with Tavrix Analog device" : "Unable to release security";
        reportFailure(text, abortOnError_ == 1);
        step_ = abortOnError_ == 1 ? kStepPostTest : kStepNextSegment;
    } else if (failed < kFailuresThatEnd) {
        // A failed bring-online repeats the whole power cycle.
        step_ = bringingOnline ? kStepTurnOffPower : kStepReleaseSecurity;
    }
}
