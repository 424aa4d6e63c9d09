#pragma once
// The formula functions that look catalogue values up in the production
// database:
//   TavrixAnalogCycleTime(Length)
//     the "Cycle Time" field for a sensor of that length (millimetres);
//   TavrixAnalogGlobalConfiguration(Filter, Length, Output Desc, Full-Scale Velocity)
//     the "Global Configuration" field: output hardware (from the output
//     output code) in bits 16 to 23, charge pump in bits 8 to 15, VWindow in
//     bits 0 to 7.
// A failed lookup or a bad output code shows a message box, adds the message
// as a warning to the specimen and stops the test; the result stays the
// previous one.
#include "plugin/base_tavrix_analog_function.h"

class TavrixAnalogCycleTimeFunction : public BaseTavrixAnalogFunction {
public:
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classTavrixAnalogCycleTimeFunction;
    static BaseObject* CreateObject();

    int isValid() override;
    TokenValue evaluate(int mode) override;
};

class TavrixAnalogGlobalConfigurationFunction : public BaseTavrixAnalogFunction {
public:
    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classTavrixAnalogGlobalConfigurationFunction;
    static BaseObject* CreateObject();

    int isValid() override;
    TokenValue evaluate(int mode) override;

private:
    // Each step reports its own failure and answers false.
    bool lookUpVWindow(double length, long& byte);
    bool lookUpChargePump(double length, long& byte);
    bool decodeOutputHardware(const std::string& outputCode, double velocity, long& byte);
};
