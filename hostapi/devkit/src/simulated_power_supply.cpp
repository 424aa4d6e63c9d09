/*
 * Switches the simulator's supply over a Unix socket whose path comes from the "Control" key and
 * also serves as the device's address. Each switch opens a new connection and sends one line, "ON"
 * or "OFF". It needs the single answer line to be exactly "OK". Any connect, send or read failure
 * returns the socket's own message.
 */
#include "devkit/simulated_power_supply.h"

#include "platform/stream_socket.h"

const RuntimeClass SimulatedPowerSupply::classSimulatedPowerSupply{
    "SimulatedPowerSupply", 0xFFFF, &SimulatedPowerSupply::CreateObject, &PowerSupplyDevice::classPowerSupplyDevice};

namespace {
const RuntimeClassRegistration registration(&SimulatedPowerSupply::classSimulatedPowerSupply);
const char* kControlKey = "Control";
}  // namespace

BaseObject* SimulatedPowerSupply::CreateObject() { return new SimulatedPowerSupply; }

SimulatedPowerSupply::SimulatedPowerSupply() : PowerSupplyDevice("SimulatedPowerSupply", kDisplayName) {}

const RuntimeClass* SimulatedPowerSupply::GetRuntimeClass() const { return &classSimulatedPowerSupply; }

void SimulatedPowerSupply::readConfig(IniStorage* storage) {
    PowerSupplyDevice::readConfig(storage);
    if (!storage) return;
    std::lock_guard lock(settingsMutex_);
    controlPath_ = storage->getValue(kControlKey, controlPath_);
}

void SimulatedPowerSupply::writeConfig(IniStorage* storage) {
    PowerSupplyDevice::writeConfig(storage);
    if (storage) storage->setValue(kControlKey, controlPath());
}

std::string SimulatedPowerSupply::controlPath() const {
    std::lock_guard lock(settingsMutex_);
    return controlPath_;
}

std::string SimulatedPowerSupply::configurationProblem() const {
    return controlPath().empty() ? std::string(kControlKey) + ": no control socket path given" : std::string();
}

std::string SimulatedPowerSupply::switchSupply(bool on, std::chrono::milliseconds timeout) {
    // One deadline spans the connect, send and read, and each step gets what is left (at least 1
    // ms). So the whole exchange stays near the configured time-out.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string command = on ? "ON" : "OFF";
    platform::StreamSocket control;
    platform::SocketStatus status = control.connectUnix(controlPath(), timeLeft(deadline));
    if (status.ok()) status = control.sendAll(command + "\n", timeLeft(deadline));
    std::string answer;
    if (status.ok()) status = control.readLine(answer, timeLeft(deadline));
    if (!status.ok()) return status.message;
    // Any answer other than exactly "OK" fails, quoting both the answer and the command sent.
    if (answer != "OK") return "the simulator at " + control.peer() + " answered '" + answer + "' to " + command;
    return {};
}

std::string SimulatedPowerSupply::address() const { return controlPath(); }
