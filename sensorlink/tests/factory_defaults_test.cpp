// The access codes as a user may type them.
#include "sensorlink/factory_defaults.h"

#include <gtest/gtest.h>

namespace {

// Only letter case is ignored. A leading, trailing or inner space, a newline, a letter missing or
// added, an empty entry, the other code and a non-ASCII byte in place of a letter all fail.
TEST(AccessCode, LetterCaseIsIgnoredEveryOtherCharacterCounts) {
    const struct {
        const char* typed;
        const char* code;
        bool matches;
    } cases[] = {
        {"QUIETLAKE", sensorlink::kStoreFactoryDefaultsCode, true},
        {"quietlake", sensorlink::kStoreFactoryDefaultsCode, true},
        {"QuietLake", sensorlink::kStoreFactoryDefaultsCode, true},
        {"HoldStead", sensorlink::kDacCalibrationCode, true},
        {"QUIETLAKE ", sensorlink::kStoreFactoryDefaultsCode, false},
        {" QUIETLAKE", sensorlink::kStoreFactoryDefaultsCode, false},
        {"QUIET LAKE", sensorlink::kStoreFactoryDefaultsCode, false},
        {"QUIETLAK", sensorlink::kStoreFactoryDefaultsCode, false},
        {"QUIETLAKES", sensorlink::kStoreFactoryDefaultsCode, false},
        {"", sensorlink::kStoreFactoryDefaultsCode, false},
        {"HOLDSTEAD", sensorlink::kStoreFactoryDefaultsCode, false},
        {"QUIETLAKE", sensorlink::kDacCalibrationCode, false},
        {"QUIETLAKE\n", sensorlink::kStoreFactoryDefaultsCode, false},
        {"QUIETL\xC4KE", sensorlink::kStoreFactoryDefaultsCode, false},
    };
    // The typed text is printed in quotes so that trailing spaces and newlines show up in a
    // failure message.
    for (const auto& c : cases)
        EXPECT_EQ(sensorlink::accessCodeMatches(c.typed, c.code), c.matches) << "'" << c.typed << "' for " << c.code;
}

}  // namespace
