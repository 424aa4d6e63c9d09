/*
 * Implements what every power supply shares: the "Timeout" setting, two predefined commands that
 * turn the voltage off and on, and the last error text. executePDC checks the command name, then
 * runs problem() and the subclass's switchSupply under exchangeMutex_. stateMutex_ guards the
 * time-out, name and error fields. Subclasses provide switchSupply, configurationProblem and
 * address.
 */
#include "devkit/power_supply_device.h"

#include <algorithm>
#include <memory>

const RuntimeClass PowerSupplyDevice::classPowerSupplyDevice{"PowerSupplyDevice", 0xFFFF, nullptr,
                                                             &BaseDevice::classBaseDevice};

namespace {

const char* kTimeoutKey = "Timeout";

// The command text is the internal name itself, the same string that executePDC compares against.
std::unique_ptr<PredefinedCommand> predefined(const char* internalName, const char* displayName) {
    auto command = std::make_unique<PredefinedCommand>();
    command->internalName(internalName);
    command->displayName(displayName);
    command->command(internalName);
    return command;
}

}  // namespace

PowerSupplyDevice::PowerSupplyDevice(const std::string& className, const std::string& displayName) {
    setClassName(className);
    setDisplayName(displayName);
    setPDC(kTurnOffVoltage, predefined(kTurnOffVoltage, "Turn Off Voltage"));
    setPDC(kTurnOnVoltage, predefined(kTurnOnVoltage, "Turn On Voltage"));
}

PowerSupplyDevice::~PowerSupplyDevice() = default;

const RuntimeClass* PowerSupplyDevice::GetRuntimeClass() const { return &classPowerSupplyDevice; }

void PowerSupplyDevice::readConfig(IniStorage* storage) {
    BaseDevice::readConfig(storage);
    // Without a "Timeout" key, the current value stays and any earlier time-out problem is kept.
    if (!storage || !storage->hasKey(kTimeoutKey)) return;
    // A refused value keeps the time-out in force and is this device's problem too.
    const std::size_t problemsBefore = storage->problems().size();
    std::lock_guard lock(stateMutex_);
    // getNumber keeps the old value for text that is not a number or lies outside 1 to
    // kMaxTimeoutMs, and records a problem in the storage. The size comparison sees only a problem
    // that this read added.
    timeoutMs_ = storage->getNumber(kTimeoutKey, timeoutMs_, {1, kMaxTimeoutMs});
    timeoutProblem_ = storage->problems().size() > problemsBefore ? storage->problems().back() : std::string();
}

void PowerSupplyDevice::writeConfig(IniStorage* storage) {
    BaseDevice::writeConfig(storage);
    if (!storage) return;
    std::lock_guard lock(stateMutex_);
    storage->setValue(kTimeoutKey, timeoutMs_);
}

// A refused time-out is reported ahead of any subclass problem.
std::string PowerSupplyDevice::problem() const {
    {
        std::lock_guard lock(stateMutex_);
        if (!timeoutProblem_.empty()) return timeoutProblem_;
    }
    return configurationProblem();
}

int PowerSupplyDevice::isValid() {
    std::string text = problem();
    const bool valid = text.empty();
    setLastError(std::move(text));
    return valid ? 1 : 0;
}

int PowerSupplyDevice::executePDC(const std::string& internalName, void*) {
    const bool off = internalName == kTurnOffVoltage;
    if (!off && internalName != kTurnOnVoltage) {
        setLastError("unknown command '" + internalName + "' (known: " + kTurnOffVoltage + ", " + kTurnOnVoltage +
                     ")");
        return 0;
    }
    // Held across the check and the whole exchange, so a second command on this device waits for
    // the first to finish.
    std::lock_guard exchange(exchangeMutex_);
    std::string failure = problem();
    if (failure.empty()) {
        long timeoutMs;
        {
            std::lock_guard lock(stateMutex_);
            timeoutMs = timeoutMs_;
        }
        failure = switchSupply(!off, std::chrono::milliseconds(timeoutMs));
    }
    // A failure then reads like "TurnOffVoltage: Control: no control socket path given". A success
    // stores an empty error.
    if (!failure.empty()) failure = internalName + ": " + failure;
    const bool done = failure.empty();
    setLastError(std::move(failure));
    return done ? 1 : 0;
}

std::chrono::milliseconds PowerSupplyDevice::timeLeft(std::chrono::steady_clock::time_point deadline) {
    // Rounds up and never goes below 1 ms. So 0.3 ms left gives 1 ms, and a deadline 5 ms in the
    // past also gives 1 ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(1));
}

int PowerSupplyDevice::init(const std::string& configuration) {
    {
        std::lock_guard lock(stateMutex_);
        name_ = configuration;
    }
    return BaseDevice::init(configuration);
}

std::string PowerSupplyDevice::where() const {
    std::string name;
    {
        std::lock_guard lock(stateMutex_);
        name = name_;
    }
    const std::string place = address();
    // Prefers the init name over the display name, and adds the address only when it is known,
    // e.g. "[Device Bench] at COM5".
    return "[Device " + (name.empty() ? getDisplayName() : name) + "]" + (place.empty() ? "" : " at " + place);
}

std::string PowerSupplyDevice::lastError() const {
    std::lock_guard lock(stateMutex_);
    return lastError_;
}

void PowerSupplyDevice::setLastError(std::string text) {
    std::lock_guard lock(stateMutex_);
    lastError_ = std::move(text);
}
