#pragma once
// The formula functions that look catalogue values up in the production
// database:
//   TavrixAnalogCycleTime(Length)
//     the "Cycle Time" field for a sensor of that length (millimetres);
//   TavrixAnalogGlobalConfiguration(Filter, Length, Output Desc, Full-Scale Velocity)
//     the "Global Configuration" field: output hardware (from the output
//     output code) in bits 16 to 23, charge pump in bits 8 to 15, VWindow in
//     bits 0 to 5 (bits 6 and 7, the filter, stay 0).
// A failed lookup, a table value that is no whole number or lies outside
// what its field can take, or a bad output code shows a message box (naming
// the query, and so the table and the length, and the value), adds the
// message as a warning to the specimen and stops the test; the result stays
// the previous one, so nothing computed from a bad value reaches the sensor.
#include "plugin/base_tavrix_analog_function.h"
#include "plugin/table_number.h"

namespace plugin {

// The table values the functions accept.
// Cycle time, field 0x1C: from 2000, the shortest cycle time in use (and the
// shortest for which a VWindow is defined), to 0xFFFF, the largest value the
// field's four hexadecimal digits show.
constexpr WholeNumberRange kCycleTimeRange{2000, 0xFFFF};
// VWindow: the number itself goes into bits 0 to 5 of the global
// configuration; bits 6 and 7 are the filter's.
constexpr WholeNumberRange kVWindowRange{0, 0x3F};
// Charge pump setting: 0, 1 or 2 (one, three or six stages).
constexpr WholeNumberRange kChargePumpSettingRange{0, 2};

}  // namespace plugin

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
