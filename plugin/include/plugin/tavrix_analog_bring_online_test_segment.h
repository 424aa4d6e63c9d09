#pragma once
// The test segment that brings the sensor into communication: the supply
// off, a three-second wait on the host's clock, the supply on, the device's
// bring-online request armed, then the security release written. The
// supply is a host power-supply device switched through its predefined
// commands, or, in manual mode (a machine-wide registry value), the operator
// told by message boxes.
#include <string>

#include "plugin/base_tavrix_analog_test_segment.h"

class BaseDevice;
class Channel;

class TavrixAnalogBringOnlineTestSegment : public BaseTavrixAnalogTestSegment {
public:
    // The step machine's states, in the order a good run passes them.
    enum Step : int32_t {
        kStepDone = -1,
        kStepTurnOffPower = 0,
        kStepWaitPowerOff = 1,
        kStepPostBringOnline = 2,
        kStepAwaitOnline = 4,
        kStepReleaseSecurity = 5,
        kStepAwaitRelease = 6,
        kStepNextSegment = 7,
        kStepPostTest = 8,
    };
    // Failed requests, bring-online and security writes together, that end the segment.
    static constexpr int kFailuresThatEnd = 3;
    // Seconds the supply stays off; the wait ends once strictly more have passed.
    static constexpr double kPowerOffSeconds = 3.0;
    // Tries of the device's bring-online request per power cycle.
    static constexpr int kBringOnlineAttempts = 5;
    // The registry value (in the host's key) that selects manual mode.
    static constexpr const char* kManualModeValue = "TavrixAnalogOnlineTSManualMode";

    TavrixAnalogBringOnlineTestSegment();

    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classTavrixAnalogBringOnlineTestSegment;
    static BaseObject* CreateObject();

    // The sensor device, then (unless in manual mode) the power supply of
    // class powerSupplyClass ("Can not find power supply"), then the host's
    // "_Time" channel.
    int isValid() override;
    // "PSDevClass" (text, empty when absent) and "AbortOnError" (integer),
    // after the host base's keys.
    void readConfig(IniStorage* storage) override;
    void writeConfig(IniStorage* storage) override;
    std::string getDisplayName() override;
    void newPoint() override;
    void onDeviceResult(int result) override;

    int abortOnError() const { return abortOnError_; }
    void setAbortOnError(int on) { abortOnError_ = on; }
    const std::string& powerSupplyClass() const { return powerSupplyClass_; }
    void setPowerSupplyClass(const std::string& className) { powerSupplyClass_ = className; }
    bool manualMode() const { return manualMode_ != 0; }

private:
    double now() const;
    // Switches the supply: through the device, or by asking the operator.
    // A supply command that fails ends the segment with a warning naming
    // the supply and what failed (post-test or the failed status, as
    // AbortOnError says) and returns false.
    bool switchPower(bool on);
    // Shows the wait and starts its clock.
    void startPowerOffWait();

    int abortOnError_ = 0;
    std::string powerSupplyClass_;
    Channel* timeChannel_ = nullptr;
    BaseDevice* powerSupply_ = nullptr;
    double waitStart_ = 0.0;  // host thread only; set as the supply goes off
    long manualMode_ = 0;
};
