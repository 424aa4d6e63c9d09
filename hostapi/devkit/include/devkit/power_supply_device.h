#pragma once
// The base of the host devices that switch the sensor's supply. They answer
// isPowerSupply() with 1 and switch through the predefined commands
// "TurnOffVoltage" and "TurnOnVoltage":
//   executePDC(name, argument) returns 1 when the supply was switched and 0
//   when not: another command name, an incomplete configuration, or a failed
//   exchange (no connection, refused, no answer in time). lastError() then
//   says what failed; a success empties it. An exchange never takes much
//   longer than the "Timeout" configuration (milliseconds, default 2000).
// A failure is told with where() the supply is: the name the host set it
// up with (init's text, its method section "[Device <name>]") and address().
// executePDC may be called from any thread; calls run one at a time.
// Configuration keys of this base: "DisplayName", "Timeout".
#include <chrono>
#include <mutex>
#include <string>

#include "devkit/base_device.h"

class PowerSupplyDevice : public BaseDevice {
public:
    static constexpr const char* kTurnOffVoltage = "TurnOffVoltage";
    static constexpr const char* kTurnOnVoltage = "TurnOnVoltage";
    static constexpr long kDefaultTimeoutMs = 2000;
    static constexpr long kMaxTimeoutMs = 60000;

    ~PowerSupplyDevice() override;
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classPowerSupplyDevice;

    int isPowerSupply() override { return 1; }
    // 1 when the configuration is complete and good; 0 otherwise, with
    // lastError() naming the key that is wrong.
    int isValid() override;
    int executePDC(const std::string& internalName, void* argument) override;
    void readConfig(IniStorage* storage) override;
    void writeConfig(IniStorage* storage) override;

    // Keeps the host's name for the device; the display name as the base does.
    int init(const std::string& configuration) override;

    std::string lastError() const;
    // Where the supply is reached, as configured (an address or a path);
    // empty when this kind of supply names none.
    virtual std::string address() const { return {}; }
    // "[Device <name>] at <address>": which supply, for a failure's text.
    std::string where() const;

    // The time left until `deadline`, at least 1 ms: each step of an
    // exchange takes what the steps before it left over.
    static std::chrono::milliseconds timeLeft(std::chrono::steady_clock::time_point deadline);

protected:
    PowerSupplyDevice(const std::string& className, const std::string& displayName);

    // Switches the supply within about `timeout`. Returns an empty text on
    // success, else what failed.
    virtual std::string switchSupply(bool on, std::chrono::milliseconds timeout) = 0;
    // What is missing or wrong in the device's own configuration keys,
    // naming the key; empty when nothing is.
    virtual std::string configurationProblem() const = 0;

private:
    std::string problem() const;
    void setLastError(std::string text);

    std::mutex exchangeMutex_;       // one switch at a time
    mutable std::mutex stateMutex_;  // guards the members below
    long timeoutMs_ = kDefaultTimeoutMs;
    std::string timeoutProblem_;     // a "Timeout" value that could not be taken
    std::string name_;               // init's text
    std::string lastError_;
};
