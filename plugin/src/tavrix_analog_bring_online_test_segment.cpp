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
            waitStart_ = kNoWaitYet;
            step_ = kStepWaitPowerOff;
            switchPower(false);  // ends the segment when it fails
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
            if (manualMode()) {
                // The operator switches the supply on first: the attempts
                // begin once they have answered, so that none is spent while
                // they reach for the switch.
                step_ = kStepAwaitOnline;
                showStatus("Attempting to communicate with device...");
                switchPower(true);
                postBringOnline(kBringOnlineAttempts);
                break;
            }
            // The request waits for the sensor while the next point switches
            // the supply on.
            step_ = kStepTurnOnPower;
            postBringOnline(kBringOnlineAttempts);
            break;
        case kStepTurnOnPower:
        case kStepOnlineBeforePowerOn: {
            // The request's result may come before this (a sensor that is
            // still powered): the supply is switched on all the same, and
            // the release follows.
            int32_t at = kStepTurnOnPower;
            const bool awaiting = step_.compare_exchange_strong(at, kStepAwaitOnline);
            if (!awaiting && at != kStepOnlineBeforePowerOn) break;  // the request failed: its result decided
            showStatus("Attempting to communicate with device...");
            if (switchPower(true) && !awaiting) step_ = kStepReleaseSecurity;
            break;
        }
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
    int32_t at = step_.load();
    if (result == plugin::kRequestSucceeded) {
        // Each step is left by one thread only: retried while newPoint moves
        // from 3 to 4 at the same time.
        while (true) {
            int32_t next;
            if (at == kStepTurnOnPower) next = kStepOnlineBeforePowerOn;
            else if (at == kStepAwaitOnline) next = kStepReleaseSecurity;
            else if (at == kStepAwaitRelease) next = kStepNextSegment;
            else return;  // the segment has ended already (a failed supply)
            if (step_.compare_exchange_weak(at, next)) return;
        }
    }
    if (at != kStepTurnOnPower && at != kStepAwaitOnline && at != kStepAwaitRelease) return;
    const bool bringingOnline = at != kStepAwaitRelease;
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
