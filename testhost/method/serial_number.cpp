/*
 * Finds the variable that holds the specimen's serial number, tells whether a segment reads it
 * from the sensor, and checks and stores a serial number the operator typed. serialVariableOf and
 * methodReadsSerialNumber both scan the main segments and then the post-test segments through
 * anySegment. Segment classes must match exactly, while setting keys match without case.
 * applySerialNumber writes whatever it is given, so serialNumberProblem is the only check on a
 * typed value.
 */
#include "serial_number.h"

#include <strings.h>

#include "testkit/variable_manager.h"

namespace host {
namespace {

constexpr const char* kBackupSegmentClass = "TavrixAnalogBackupSettingsTestSegment";
constexpr const char* kCommunicationSegmentClass = "TavrixAnalogCommunicationTestSegment";
constexpr const char* kDefaultSerialVariable = "SerialNumber";

// Keys compare without case: "snvar" matches "SNVar".
bool sameKey(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// The first matching key wins. A missing key gives the empty text, which both callers treat as not
// set.
std::string settingOf(const ObjectDeclaration& object, const char* key) {
    for (const auto& [name, value] : object.settings)
        if (sameKey(name, key)) return value;
    return {};
}

// Stops at the first segment for which visit returns true, and reports whether any did.
template <class Visit>
bool anySegment(const MethodPlan& plan, Visit visit) {
    for (const auto* part : {&plan.segments, &plan.postTest})
        for (const ObjectDeclaration& segment : *part)
            if (visit(segment)) return true;
    return false;
}

bool serialCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' ||
           c == '.';
}

}  // namespace

std::string serialVariableOf(const MethodPlan& plan) {
    std::string variable = kDefaultSerialVariable;
    // Only the first backup segment with a non-empty SNVar counts; later ones are not looked at.
    anySegment(plan, [&variable](const ObjectDeclaration& segment) {
        if (segment.className != kBackupSegmentClass) return false;
        const std::string named = settingOf(segment, "SNVar");
        if (named.empty()) return false;
        variable = named;
        return true;
    });
    return variable;
}

bool methodReadsSerialNumber(const MethodPlan& plan) {
    const std::string variable = serialVariableOf(plan);
    // Mode must be exactly "0", so "00" does not match. Var is compared with the serial variable
    // without case.
    return anySegment(plan, [&variable](const ObjectDeclaration& segment) {
        return segment.className == kCommunicationSegmentClass && settingOf(segment, "Mode") == "0" &&
               ::strcasecmp(settingOf(segment, "Var").c_str(), variable.c_str()) == 0;
    });
}

std::optional<std::string> serialNumberProblem(const std::string& serialNumber) {
    if (serialNumber.empty()) return "no serial number given";
    if (serialNumber.size() > kMaxSerialNumberLength)
        return "the serial number has " + std::to_string(serialNumber.size()) + " characters, more than " +
               std::to_string(kMaxSerialNumberLength);
    // Checked after the length, so an over-long text that also begins with '.' gets the length
    // message.
    if (serialNumber.front() == '.') return "a serial number does not begin with '.'";
    for (const char c : serialNumber)
        if (!serialCharacter(c)) {
            // A byte outside printable ASCII is shown as two hex digits: a tab appears as "the
            // byte 0x09".
            const bool printable = static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
            return std::string("a serial number holds letters, digits, '-', '_' and '.', not ") +
                   (printable ? "'" + std::string(1, c) + "'"
                              : "the byte 0x" + std::string(1, "0123456789ABCDEF"[(c >> 4) & 0xF]) +
                                    std::string(1, "0123456789ABCDEF"[c & 0xF]));
        }
    return std::nullopt;
}

void applySerialNumber(const std::string& variable, const std::string& serialNumber) {
    VariableManager* manager = VariableManager::instance();
    if (Variable* existing = manager->getVariable(variable)) {
        existing->setValue(serialNumber);
        return;
    }
    // When the variable is absent, it is added as a text variable. An existing one of any type is
    // overwritten in place.
    manager->addTextVariable(variable, serialNumber, variable);
}

}  // namespace host
