#pragma once
// The power supply of a simulated sensor: switches tavrix-sensor-sim's
// supply through its power control socket (the program's --control PATH).
// Each switch connects, sends "OFF" or "ON" and waits for the "OK" answer.
// Configuration key (besides the base's): "Control", the socket's path.
#include <mutex>
#include <string>

#include "devkit/power_supply_device.h"

class SimulatedPowerSupply : public PowerSupplyDevice {
public:
    static constexpr const char* kDisplayName = "Simulated Power Supply";

    SimulatedPowerSupply();
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classSimulatedPowerSupply;
    static BaseObject* CreateObject();

    void readConfig(IniStorage* storage) override;
    void writeConfig(IniStorage* storage) override;
    std::string address() const override;

protected:
    std::string switchSupply(bool on, std::chrono::milliseconds timeout) override;
    std::string configurationProblem() const override;

private:
    std::string controlPath() const;

    mutable std::mutex settingsMutex_;
    std::string controlPath_;
};
