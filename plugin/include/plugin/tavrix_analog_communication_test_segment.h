#pragma once
// The test segment that moves one sensor field between the sensor and a host
// variable. Write mode scales the variable's value to the field's unit,
// writes it and reads it back to verify it (command fields are written only,
// with a longer reply time); read mode stores the field's raw value into the
// variable.
#include <atomic>
#include <cstdint>
#include <string>

#include "plugin/base_tavrix_analog_test_segment.h"

class Variable;

class TavrixAnalogCommunicationTestSegment : public BaseTavrixAnalogTestSegment {
public:
    enum Step : int32_t {
        kStepDone = -1,
        kStepGatherData = 0,
        kStepWrite = 1,
        kStepAwaitWrite = 2,
        kStepRead = 3,
        kStepAwaitRead = 4,
        kStepVerify = 5,
        kStepStoreRead = 6,
        kStepNextSegment = 7,
        kStepPostTest = 8,
    };
    static constexpr int kModeWrite = 1;
    // Failed requests (tried again by the request path) and mismatches
    // together that the segment repeats; one more ends it.
    static constexpr int kFailuresRepeated = 3;

    TavrixAnalogCommunicationTestSegment();

    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classTavrixAnalogCommunicationTestSegment;
    static BaseObject* CreateObject();

    // The sensor device, the variable named "Var" ("Can not find a
    // variable"), and a field inside the sensor's 0x00 to 0xFF (a segment
    // never configured has none).
    int isValid() override;
    // "Field", "Mode", "AbortOnError", "Var", "Out2PosAsVel", after the host
    // base's keys.
    void readConfig(IniStorage* storage) override;
    void writeConfig(IniStorage* storage) override;
    // "Tavrix Analog Comm - Write - $1C - <variable's display name>".
    std::string getDisplayName() override;
    void beginSegment() override;
    void newPoint() override;
    void onDeviceResult(int result) override;
    // The sensor's rest before each request, and further tries of a request
    // that fails while the segment's count of failures allows.
    sensorlink::RequestPolicy requestPolicy() override;

    // The field value written for the variable's value `v`: positions in
    // micrometres (output 2's as velocities in 0.1 mm/s when out2PosAsVel),
    // the scaling factor in hundredths, the factory save's fixed code, any
    // other field as it is; truncated toward zero, held to 32 bits.
    static int32_t writeValueFor(int field, double v, int out2PosAsVel);
    // The EEPROM save commands: written without a read-back.
    static bool isCommandField(int field);

    int fieldNumber() const { return fieldNumber_; }
    void setFieldNumber(int field) { fieldNumber_ = field; }
    int mode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }
    int abortOnError() const { return abortOnError_; }
    void setAbortOnError(int on) { abortOnError_ = on; }
    int out2PosAsVel() const { return out2PosAsVel_; }
    void setOut2PosAsVel(int on) { out2PosAsVel_ = on; }
    const std::string& variableName() const { return variableName_; }
    void setVariableName(const std::string& name) { variableName_ = name; }

private:
    double variableValue() const;
    // The common end after too many failures: report, then post-test or
    // the failed test status and the next segment.
    void abortWith(const std::string& text);

    int fieldNumber_ = -1;
    int mode_ = kModeWrite;
    int abortOnError_ = 1;
    int out2PosAsVel_ = 0;
    std::string variableName_;
    Variable* variable_ = nullptr;
    std::atomic<int32_t> writeValue_{-1};  // read by the failure text on the device's thread
};
