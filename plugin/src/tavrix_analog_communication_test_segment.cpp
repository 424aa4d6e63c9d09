/*
 * Reads or writes one sensor field per run as a step machine. beginSegment picks the write or read
 * path, newPoint acts on step_ and sends requests, and onDeviceResult advances step_ on each
 * answer. A write scales the variable's value into the field's integer, writes it, and verifies it
 * against the read-back; command fields skip the verify. A read stores the field into the
 * variable. The request policy and the verify step share failures_ as one retry count, and
 * failures end at post-test or the next segment according to abortOnError_.
 */
#include "plugin/tavrix_analog_communication_test_segment.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "plugin/brick_strings.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "testkit/method.h"
#include "testkit/variable_manager.h"

namespace {

namespace field = sensorlink::field;

// A field number is one byte on the wire.
constexpr NumberRange kFieldNumberRange{0, 255};

const RuntimeClassRegistration registration(
    &TavrixAnalogCommunicationTestSegment::classTavrixAnalogCommunicationTestSegment);

// snprintf cuts anything longer than 127 characters, so the patterns here must stay short.
template <class... Args>
std::string format(const char* pattern, Args... args) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// Toward zero, and held to the 32-bit range where the value lies beyond it
// (a variable's value is whatever the method gave it).
int32_t truncateTo32(double value) {
    if (std::isnan(value)) return 0;
    // The checks run on the double before the cast, because casting an out-of-range double to
    // int32_t is undefined. For example, 3e9 gives 2147483647.
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Reinterprets the bits for %08X, so -1 prints as FFFFFFFF.
unsigned hex32(int32_t value) { return static_cast<uint32_t>(value); }

}  // namespace

const RuntimeClass TavrixAnalogCommunicationTestSegment::classTavrixAnalogCommunicationTestSegment{
    "TavrixAnalogCommunicationTestSegment", 0xFFFF, &TavrixAnalogCommunicationTestSegment::CreateObject,
    &BaseTavrixAnalogTestSegment::classBaseTavrixAnalogTestSegment};

BaseObject* TavrixAnalogCommunicationTestSegment::CreateObject() { return new TavrixAnalogCommunicationTestSegment; }

const RuntimeClass* TavrixAnalogCommunicationTestSegment::GetRuntimeClass() const {
    return &classTavrixAnalogCommunicationTestSegment;
}

TavrixAnalogCommunicationTestSegment::TavrixAnalogCommunicationTestSegment() = default;

// Fields that act as commands: a successful write of one ends the segment without a verify.
bool TavrixAnalogCommunicationTestSegment::isCommandField(int number) {
    return number == field::kSaveFactorySpace || number == field::kSaveUserSpace;
}

// Positions and DAC outputs are sent in thousandths, so 1.2345 becomes 1234. Output 2's start and
// end are sent in tenths when out2PosAsVel is 1. The scaling factor is sent in hundredths. The
// factory save always sends the release code, whatever v is.
int32_t TavrixAnalogCommunicationTestSegment::writeValueFor(int number, double v, int out2PosAsVel) {
    constexpr uint8_t kOutput2Start = field::kStartPos + field::kOutput2Offset;
    constexpr uint8_t kOutput2End = field::kEndPos + field::kOutput2Offset;
    switch (number) {
        case field::kStartPos:
        case field::kEndPos:
        case field::kDacOutputAtMin:
        case field::kDacOutputAtMax:
        case field::kDacOutputAtMin + field::kOutput2Offset:
        case field::kDacOutputAtMax + field::kOutput2Offset:
            return truncateTo32(v * 1000);
        case kOutput2Start:
        case kOutput2End:
            return truncateTo32(out2PosAsVel == 1 ? v * 10 : v * 1000);
        case field::kScalingFactor:
            return truncateTo32(v * 100);
        case field::kSaveFactorySpace:
            return sensorlink::kSecurityReleaseCode;
        default:
            return truncateTo32(v);
    }
}

// variableValue and newPoint dereference variable_ without a check, so they rely on this lookup
// having succeeded.
int TavrixAnalogCommunicationTestSegment::isValid() {
    const int found = BaseTavrixAnalogTestSegment::isValid();
    if (found != 1) return found;
    variable_ = VariableManager::instance()->getVariable(variableName_);
    if (variable_ == nullptr) {
        error_.set(1, plugin::kStringNoVariable, errorSource_, resourceModule_, 0, 0, 0);
        return 0;
    }
    // Only the low 8 bits would reach the sensor: -1 (never configured)
    // would become field 0xFF.
    if (fieldNumber_ < 0 || fieldNumber_ > 0xFF) {
        error_ = Error(fieldNumber_ == -1 ? std::string("No data field is chosen for this segment")
                                          : "Data field " + std::to_string(fieldNumber_) +
                                                " is not a sensor field (0 to 255)",
                       errorSource_);
        return 0;
    }
    return 1;
}

void TavrixAnalogCommunicationTestSegment::readConfig(IniStorage* storage) {
    BaseTavrixAnalogTestSegment::readConfig(storage);
    if (storage == nullptr) return;
    fieldNumber_ = static_cast<int>(storage->getNumber("Field", fieldNumber_, kFieldNumberRange));
    // 1 writes; any other value reads.
    mode_ = static_cast<int>(storage->getNumber("Mode", mode_, kInt32Range));
    abortOnError_ = static_cast<int>(storage->getNumber("AbortOnError", abortOnError_, kFlagRange));
    variableName_ = storage->getValue("Var", "");
    out2PosAsVel_ = static_cast<int>(storage->getNumber("Out2PosAsVel", out2PosAsVel_, kFlagRange));
}

void TavrixAnalogCommunicationTestSegment::writeConfig(IniStorage* storage) {
    BaseTavrixAnalogTestSegment::writeConfig(storage);
    if (storage == nullptr) return;
    storage->setValue("Field", static_cast<long>(fieldNumber_));
    storage->setValue("Mode", static_cast<long>(mode_));
    storage->setValue("AbortOnError", static_cast<long>(abortOnError_));
    storage->setValue("Var", variableName_);
    storage->setValue("Out2PosAsVel", static_cast<long>(out2PosAsVel_));
}

std::string TavrixAnalogCommunicationTestSegment::getDisplayName() {
    std::string name = "Tavrix Analog Comm - ";
    name += mode_ == kModeWrite ? "Write" : "Read";
    // An unconfigured field of -1 shows as $FFFFFFFF, because of the unsigned cast.
    name += " - " + format("$%02X", static_cast<unsigned>(fieldNumber_));
    if (const Variable* v = VariableManager::instance()->getVariable(variableName_))
        name += " - " + v->getDisplayName();
    displayName_ = name;
    return displayName_;
}

void TavrixAnalogCommunicationTestSegment::beginSegment() {
    BaseTavrixAnalogTestSegment::beginSegment();
    writeValue_ = -1;
    step_ = mode_ == kModeWrite ? kStepGatherData : kStepRead;
}

// Allows kFailuresRepeated + 1 tries. With kFailuresRepeated at 2, keepTrying lets the second and
// third tries go ahead (count 1 and 2) and stops at count 3. Verify mismatches raise the same
// count, so they leave fewer retries for the requests.
sensorlink::RequestPolicy TavrixAnalogCommunicationTestSegment::requestPolicy() {
    // A command's reply time (an EEPROM save's 2000 ms) is the field's own.
    // A failed request and a mismatch count alike: the request path asks
    // before each further try (on the worker; the count is atomic).
    sensorlink::RequestPolicy policy = sensorlink::RequestPolicy::run(kFailuresRepeated + 1);
    policy.keepTrying = [this](const sensorlink::DeviceRequest&) { return ++failures_ <= kFailuresRepeated; };
    return policy;
}

// atof gives 0 for text that does not begin with a number. For example, "12.5 mm" gives 12.5 and
// "abc" gives 0.
double TavrixAnalogCommunicationTestSegment::variableValue() const {
    if (variable_->getUnit()->getUnitClass() == kUnitClassText) return std::atof(variable_->getStringValue(-1).c_str());
    return variable_->getValue(-1);
}

void TavrixAnalogCommunicationTestSegment::newPoint() {
    const unsigned number = static_cast<unsigned>(fieldNumber_);
    switch (step_.load()) {
        case kStepGatherData:
            showStatus("Gathering data...");
            step_ = kStepWrite;
            // The value is computed once per run. A retry after a mismatch goes back to kStepWrite
            // and resends this same value.
            writeValue_ = writeValueFor(fieldNumber_, variableValue(), out2PosAsVel_);
            break;
        case kStepWrite:
            showStatus(format("Writing field $%02X = $%08X", number, hex32(writeValue_)));
            step_ = kStepAwaitWrite;
            writeField(fieldNumber_, writeValue_);
            break;
        case kStepRead:
            showStatus(format("Reading field $%02X", number));
            step_ = kStepAwaitRead;
            readField(fieldNumber_);
            break;
        case kStepVerify: {
            showStatus("Verifying data");
            const int32_t read = getField(fieldNumber_);
            const int32_t written = writeValue_;
            if (read == written) {
                step_ = kStepNextSegment;
            } else if (++failures_ <= kFailuresRepeated) {
                step_ = kStepWrite;
            } else {
                abortWith(format("Error verifying data for field $%02X: Wrote $%08X, Read $%08X", number,
                                 hex32(written), hex32(read)));
            }
            break;
        }
        case kStepStoreRead: {
            const int32_t value = getField(fieldNumber_);
            // The firmware version is stored as zero-padded text, so 1234 becomes "00001234".
            // Every other field is stored as a number.
            if (fieldNumber_ == field::kFirmwareVersion)
                variable_->setValue(format("%08d", value), -1, 1);
            else
                variable_->setValue(static_cast<double>(value), -1, 1, 0);
            step_ = kStepNextSegment;
            break;
        }
        case kStepNextSegment:
            goToNextSegment();
            break;
        case kStepPostTest:
            goToPostTest();
            break;
        default:  // waiting for a device result, or done
            break;
    }
}

void TavrixAnalogCommunicationTestSegment::onDeviceResult(int result) {
    const bool writing = mode_ == kModeWrite;
    if (result == plugin::kRequestSucceeded) {
        // ++step_ depends on the order of the step constants, so adding a step between the write's
        // await step and verify would change what follows.
        if (!writing)
            step_ = kStepStoreRead;
        else if (isCommandField(fieldNumber_))
            step_ = kStepNextSegment;
        else
            ++step_;  // after the write: read back; after the read-back: verify
        return;
    }
    // The request path has tried it as often as the policy allows.
    const unsigned number = static_cast<unsigned>(fieldNumber_);
    abortWith(writing ? format("Error writing field $%02X, data = %08X", number, hex32(writeValue_))
                      : format("Error reading field $%02X", number));
}

// Aborts the method only when abortOnError_ is 1, ending at post-test. Any other value counts as
// off and moves on to the next segment.
void TavrixAnalogCommunicationTestSegment::abortWith(const std::string& text) {
    reportFailure(text, abortOnError_ == 1);
    step_ = abortOnError_ == 1 ? kStepPostTest : kStepNextSegment;
}
