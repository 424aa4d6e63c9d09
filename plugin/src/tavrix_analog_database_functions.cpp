/*
 * Implements two script functions that read per-length settings from SQL tables. One returns a
 * cycle time. The other packs a VWindow byte, a charge-pump byte and an output-hardware byte into
 * one configuration word. Each checks its arguments in isValid. In evaluate it opens the database,
 * runs its lookups and closes the connection, then either stores the result or stops the test.
 * Every failure path returns getValue() without a new result.
 */
#include "plugin/tavrix_analog_database_functions.h"

#include <iterator>

#include "c_format.h"
#include "plugin/brick_strings.h"
#include "plugin/output_code.h"

using plugin::cFormat;

namespace {

const RuntimeClassRegistration cycleTimeRegistration(
    &TavrixAnalogCycleTimeFunction::classTavrixAnalogCycleTimeFunction);
const RuntimeClassRegistration globalConfigurationRegistration(
    &TavrixAnalogGlobalConfigurationFunction::classTavrixAnalogGlobalConfigurationFunction);

// The lower bound is exclusive here, so that a length on a boundary between
// two rows selects the lower row.
constexpr const char* kCycleTimeQuery =
    "SELECT [Cycle Time] FROM [Tavrix Cycle Time Table] WHERE Output LIKE '%%ANALOG%%' AND "
    "([Length Low] < %f AND %f <= [Length High])";
// Both bounds are inclusive here, unlike the cycle-time query, so a length equal to a row's Length
// Low still matches that row. The doubled %% yields the literal % that LIKE needs after
// formatting.
constexpr const char* kVWindowQuery =
    "SELECT VWindow FROM [Tavrix Cycle Time Table] WHERE Output LIKE '%%ANALOG%%' AND "
    "(%f >= [Length Low] AND [Length High] >= %f)";
constexpr const char* kChargePumpQuery =
    "SELECT [Charge Pump Setting] FROM [Tavrix Charge Pump Table] WHERE Output LIKE '%%ANALOG%%' AND "
    "(%f >= [Length Low] AND [Length High] >= %f)";

// Charge-pump settings 0, 1 and 2 as the byte of the configuration word.
constexpr long kChargePumpBytes[] = {0x40, 0x80, 0xC0};
// The table's size is tied to the top of the setting range, so a setting from 0 up to that maximum
// indexes an existing entry.
static_assert(std::size(kChargePumpBytes) == plugin::kChargePumpSettingRange.most + 1);

}  // namespace

// --- TavrixAnalogCycleTime(Length) ---

const RuntimeClass TavrixAnalogCycleTimeFunction::classTavrixAnalogCycleTimeFunction{
    "TavrixAnalogCycleTimeFunction", 0xFFFF, &TavrixAnalogCycleTimeFunction::CreateObject,
    &BaseTavrixAnalogFunction::classBaseTavrixAnalogFunction};

BaseObject* TavrixAnalogCycleTimeFunction::CreateObject() { return new TavrixAnalogCycleTimeFunction; }

const RuntimeClass* TavrixAnalogCycleTimeFunction::GetRuntimeClass() const {
    return &classTavrixAnalogCycleTimeFunction;
}

int TavrixAnalogCycleTimeFunction::isValid() {
    // Exactly one argument is accepted, and it must be a double.
    if (!checkArgumentCount(1, 1, cFormat("TavrixAnalogCycleTime function must have %d arguments", 1))) return 0;
    return verifyValueToken(getArgument(0), plugin::kStringCycleTimeLength, kTokenDouble, nullptr);
}

TokenValue TavrixAnalogCycleTimeFunction::evaluate(int) {
    evaluateArguments();
    const double length = doubleArgument(0);
    // The connection is closed even when opening fails, before the test is stopped.
    if (openDatabase() != 1) {
        showError(connection_.getErrorMessage());
        connection_.close();
        stopTest();
        return getValue();
    }
    // The length fills both %f slots, one for each bound of the row.
    const std::string query = cFormat(kCycleTimeQuery, length, length);
    const std::optional<long long> cycleTime = lookUpWholeNumber(
        query, "Cycle Time", cFormat("Invalid entry in Cycle Time field for query '%s'", query.c_str()),
        plugin::kCycleTimeRange);
    // The connection is closed before the result is checked, so both the success and failure paths
    // release it.
    connection_.close();
    if (!cycleTime) {
        stopTest();
        return getValue();
    }
    storeResult(static_cast<double>(*cycleTime));  // within its range, a cycle time fits the 32-bit field
    return getValue();
}

// --- TavrixAnalogGlobalConfiguration(Filter, Length, Output Desc, Full-Scale Velocity) ---

const RuntimeClass TavrixAnalogGlobalConfigurationFunction::classTavrixAnalogGlobalConfigurationFunction{
    "TavrixAnalogGlobalConfigurationFunction", 0xFFFF, &TavrixAnalogGlobalConfigurationFunction::CreateObject,
    &BaseTavrixAnalogFunction::classBaseTavrixAnalogFunction};

BaseObject* TavrixAnalogGlobalConfigurationFunction::CreateObject() {
    return new TavrixAnalogGlobalConfigurationFunction;
}

const RuntimeClass* TavrixAnalogGlobalConfigurationFunction::GetRuntimeClass() const {
    return &classTavrixAnalogGlobalConfigurationFunction;
}

int TavrixAnalogGlobalConfigurationFunction::isValid() {
    if (!checkArgumentCount(4, 4, cFormat("TavrixAnalogGlobalConfiguration function must have %d arguments", 4)))
        return 0;
    // The && chain stops at the first argument that fails its check. Arguments 1 and 3 share one
    // description string.
    return verifyValueToken(getArgument(0), plugin::kStringGlobalConfigurationFilter, kTokenInteger, nullptr) &&
           verifyValueToken(getArgument(1), plugin::kStringGlobalConfigurationDoubles, kTokenDouble, nullptr) &&
           verifyValueToken(getArgument(2), plugin::kStringGlobalConfigurationOutput, kTokenString, nullptr) &&
           verifyValueToken(getArgument(3), plugin::kStringGlobalConfigurationDoubles, kTokenDouble, nullptr);
}

TokenValue TavrixAnalogGlobalConfigurationFunction::evaluate(int) {
    evaluateArguments();
    // The filter argument is part of the prototype but takes no part in the word.
    const double length = doubleArgument(1);
    const std::string outputCode = textArgument(2);
    const double velocity = doubleArgument(3);
    if (openDatabase() != 1) {
        showError(connection_.getErrorMessage());
        connection_.close();
        stopTest();
        return getValue();
    }
    long vWindow = 0;
    long chargePump = 0;
    long hardware = 0;
    // The && chain stops at the first failed lookup, so later bytes stay 0, but nothing is stored
    // in that case.
    const bool ok = lookUpVWindow(length, vWindow) && lookUpChargePump(length, chargePump) &&
                    decodeOutputHardware(outputCode, velocity, hardware);
    connection_.close();
    // Hardware goes from bit 16 up, the charge-pump byte into bits 8 to 15, and VWindow into the
    // low byte. For example, hardware 0x12, setting 1 (0x80) and VWindow 5 give 0x120000 + 0x8000
    // + 5 = 0x128005.
    if (ok)
        storeResult(static_cast<double>(hardware * 0x10000 + chargePump * 0x100 + vWindow));
    else
        stopTest();
    return getValue();
}

bool TavrixAnalogGlobalConfigurationFunction::lookUpVWindow(double length, long& byte) {
    const std::string query = cFormat(kVWindowQuery, length, length);
    const std::optional<long long> vWindow = lookUpWholeNumber(
        query, "VWindow", cFormat("Invalid VWindow field entry for query '%s'", query.c_str()), plugin::kVWindowRange);
    if (!vWindow) return false;
    byte = static_cast<long>(*vWindow);
    return true;
}

bool TavrixAnalogGlobalConfigurationFunction::lookUpChargePump(double length, long& byte) {
    const std::string query = cFormat(kChargePumpQuery, length, length);
    const std::optional<long long> setting = lookUpWholeNumber(
        query, "Charge Pump Setting", cFormat("Invalid Charge Pump Setting field entry for query '%s'", query.c_str()),
        plugin::kChargePumpSettingRange);
    if (!setting) return false;
    // The setting is mapped to its configuration byte, for example setting 2 becomes 0xC0.
    byte = kChargePumpBytes[*setting];
    return true;
}

bool TavrixAnalogGlobalConfigurationFunction::decodeOutputHardware(const std::string& outputCode, double velocity,
                                                                   long& byte) {
    // Only a strictly positive velocity sets the flag; zero or a negative value passes false.
    const std::optional<int> hardware = plugin::outputHardwareByte(outputCode, velocity > 0.0);
    if (!hardware) {
        showError(cFormat("TavrixAnalogGlobalConfiguration Function: Invalid Tavrix Analog Output Specifier of '%s'",
                          outputCode.c_str()));
        return false;
    }
    byte = *hardware;
    return true;
}
