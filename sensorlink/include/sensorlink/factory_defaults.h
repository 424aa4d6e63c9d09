#pragma once
// The sensor's factory parameter set as a whole: reload it, or make the
// present parameters the new set. Each is one write to a command field,
// answered within the long reply time of an EEPROM command. Storing the set
// is guarded by an access code, as is the manual DAC calibration. The field
// setup program's Factory menu and the tavrix tool both run on these.
#include <cstdint>
#include <string>

#include "language/string_ids.h"
#include "sensorlink/field_catalogue.h"

namespace sensorlink {

// String ids of the language table that the factory commands show.
namespace factory_defaults_sid = language::text;

// The access codes: one before the present parameters become the factory
// set, one before the manual DAC calibration.
constexpr const char* kStoreFactoryDefaultsCode = "QUIETLAKE";
constexpr const char* kDacCalibrationCode = "HOLDSTEAD";

// Whether `typed` is `code`: letter case is ignored, every other character
// (a leading or trailing blank too) must match.
bool accessCodeMatches(const std::string& typed, const std::string& code);

// The code that lets the sensor store its factory parameter set.
constexpr int32_t kFactoryStoreSecurityCode = 0x5A455751;
// The reply time allowed for both commands: the sensor answers once its
// EEPROM work is done.
constexpr unsigned long kFactoryCommandReplyTimeoutMs = 2000;

struct FactoryCommandWrite {
    uint8_t field;
    int32_t value;
};
constexpr FactoryCommandWrite kResetToFactoryDefaults{field::kReloadFactoryDefaults, 0};
constexpr FactoryCommandWrite kStoreAsFactoryDefaults{field::kSaveFactorySpace, kFactoryStoreSecurityCode};

}  // namespace sensorlink
