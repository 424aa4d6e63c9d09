#pragma once
// The formula functions that compute output fields from test parameters:
//   TavrixAnalogOutputConfiguration(Channel, Output Desc, [FS Velocity])
//     an output's "Configuration" field; a bad output code stops the test;
//   TavrixAnalogErrorOutput(Output At Max, Output At Min, Output)
//   TavrixAnalogDACOffset(Output At Max, Output At Min, Start Output)
//   TavrixAnalogDACGain(Output At Max, Output At Min, Start Output, End Output)
//     levels on the scale where 0 is Output At Min and 65536 Output At Max
//     (outputs in mA or V);
//   TavrixAnalogOutputScaling(Start Pos, End Pos, [Velocity Flag])
//     2^32 over the span (millimetres; tenths of the unit with the flag 1).
// A result out of range leaves a warning on the specimen and sets the test
// status to 50; the test goes on with the previous result.
#include "plugin/base_tavrix_analog_function.h"

#define TAVRIX_ANALOG_FUNCTION_CLASS(Name)               \
    class Name : public BaseTavrixAnalogFunction {       \
    public:                                              \
        const RuntimeClass* GetRuntimeClass() const override; \
        static const RuntimeClass class##Name;           \
        static BaseObject* CreateObject();               \
        int isValid() override;                          \
        TokenValue evaluate(int mode) override;          \
    }

TAVRIX_ANALOG_FUNCTION_CLASS(TavrixAnalogOutputConfigurationFunction);
TAVRIX_ANALOG_FUNCTION_CLASS(TavrixAnalogErrorOutputFunction);
TAVRIX_ANALOG_FUNCTION_CLASS(TavrixAnalogDACOffsetFunction);
TAVRIX_ANALOG_FUNCTION_CLASS(TavrixAnalogDACGainFunction);
TAVRIX_ANALOG_FUNCTION_CLASS(TavrixAnalogOutputScalingFunction);

#undef TAVRIX_ANALOG_FUNCTION_CLASS
