#pragma once
// A programmable bench supply switched by text commands, over TCP or a serial
// line. Each switch opens the connection, sends the off or on command followed
// by the line end, and closes it again; no answer is awaited, since such
// supplies answer nothing to these commands.
// Configuration keys (besides the base's):
//   "Address"     "host:port" ("[::1]:5025" for IPv6) for TCP, or a serial
//                 port: "COMn" or a device path
//   "OffCommand"  default "OUTP OFF"
//   "OnCommand"   default "OUTP ON"
//   "LineEnd"     default "\n"; the escapes \n, \r and \\ are read
//   "SerialMode"  line settings on a serial port, default "9600,n,8,1"
#include <mutex>
#include <optional>
#include <string>

#include "devkit/power_supply_device.h"

class BenchPowerSupply : public PowerSupplyDevice {
public:
    static constexpr const char* kDisplayName = "Bench Power Supply";

    BenchPowerSupply();
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classBenchPowerSupply;
    static BaseObject* CreateObject();

    void readConfig(IniStorage* storage) override;
    void writeConfig(IniStorage* storage) override;
    std::string address() const override;

    // The bytes a LineEnd text stands for; nothing when it holds another
    // escape than \n, \r and \\, or a backslash at its end.
    static std::optional<std::string> decodeLineEnd(const std::string& text);

protected:
    std::string switchSupply(bool on, std::chrono::milliseconds timeout) override;
    std::string configurationProblem() const override;

private:
    struct Settings {
        std::string address;
        std::string offCommand = "OUTP OFF";
        std::string onCommand = "OUTP ON";
        std::string lineEnd = "\\n";  // as written in the configuration
        std::string serialMode = "9600,n,8,1";
    };
    Settings settings() const;

    mutable std::mutex settingsMutex_;
    Settings settings_;
};
