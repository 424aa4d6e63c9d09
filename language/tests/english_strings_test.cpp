/*
 * Holds the English table to the ids it must carry and to exact texts. The first test builds the
 * expected id set from inclusive ranges and compares it with the ids actually present. It also
 * requires every text to be non-null and non-empty, and checks that ids in the gaps and beyond the
 * ends have no text. The second test looks up chosen texts by their named constants and compares
 * them character for character.
 */
#include "language/english_strings.h"
#include "language/string_ids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

namespace text = language::text;

// The ids the language module carries: 100 to 213, 219 to 227, 237, 239,
// 243 to 247 and 253 to 270.
std::set<int> expectedIds() {
    std::set<int> ids;
    // Inserts both ends: addRange(243, 247) adds the five ids 243 to 247.
    const auto addRange = [&](int first, int last) {
        for (int id = first; id <= last; ++id) ids.insert(id);
    };
    // The ids skipped between these calls (214 to 218, 228 to 236, 238, 240 to 242, 248 to 252)
    // are the gaps that the probe ids below sample.
    addRange(100, 213);
    addRange(219, 227);
    ids.insert(237);
    ids.insert(239);
    addRange(243, 247);
    addRange(253, 270);
    return ids;
}

}  // namespace

TEST(EnglishStrings, ExactlyTheModulesIdsHaveATextAndEveryTextIsNonEmpty) {
    const std::set<int> expected = expectedIds();
    std::set<int> present;
    for (const auto& entry : language::englishStringTable()) {
        present.insert(entry.id);
        // ASSERT ends the test at once, so strlen never receives a null pointer.
        ASSERT_NE(entry.text, nullptr) << "id " << entry.id;
        EXPECT_GT(std::strlen(entry.text), 0u) << "id " << entry.id;
    }
    // Comparing sets reports missing and extra ids alike. A repeated id would not show here; the
    // static_assert in the table prevents one.
    EXPECT_EQ(present, expected);
    // These probes cover ids below the first entry, each side of every gap, and ids above the last
    // entry.
    for (int id : {0, -1, 99, 214, 218, 228, 238, 248, 252, 271, 50001}) EXPECT_EQ(englishString(id), nullptr) << id;
}

// Texts that callers format or compare, by the names callers use:
// placeholders, punctuation and the system's own spelling must stand exactly
// as the program shows them.
TEST(EnglishStrings, TextsStandExactlyAsShown) {
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {text::kProgramName, "VELMOR Tavrix Analog Field Setup"},
        {text::kUnableToOpenPort,
         "Unable to open COM%d, error = %d. Press Abort to exit, Retry to attempt to open the COM port again, "
         "or press Ignore to choose a different COM port."},
        {text::kPortNumber, "COM:%d"},
        {text::kCancel, "Cancel"},
        {text::kCannotEstablishQuestion,
         "Communications with the sensor can not be established. Please check connections and power to the "
         "senor. Click Retry to attempt to establish communications with the sensor again, or click Cancel to "
         "abort."},
        {text::kDataItem, "Data Item"},
        {text::kErrorReadingField, "Error reading field $%02X"},
        {text::kVoltageBipolar, "Voltage, Bipolar (+/- 10 VDC)"},
        {text::kGradientUnit, "uS/in (m/s)"},
        {text::kNullSetpoint, "Null (Sepoint 1)"},
        {text::kErrorWritingField, "Error writing field $%02X"},
        {text::kTextFilesFilter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"},
        {text::kUnableToOpenFile, "Unable to open file '%s'. Error = %d."},
        {text::kProgramVersion, "VELMOR Tavrix Analog Field Setup V%d.%03d.%03d"},
        {text::kParameterFileFilter, "Tavrix Analog Parameter File (*.dat)|*.dat|All Files (*.*)|*.*||"},
        {text::kStoreQuestion,
         "Are you sure you wish to set the parameters that a currently in the sensor as the factory defaults?"},
        {text::kPasswordPrompt, "Enter Password"},
        {text::kCommunicationProgress, "Communication Progress"},
        {text::kAutoReattempt, "Automatically Reattempt Communications On Error"},
        {text::kFirmwareDownloaded, "Firmware downloaded successfully!"},
        {text::kFirmwareDownloadFailed, "Warning! Error downloading firmware!"},
        {text::kManualCalibrationQuestion,
         "Setting up a manual DAC calibration will overwrite parameters programmed at the factory and will "
         "revert the sensor to default parameters. Are you sure you wish to proceed?"},
    };
    // EXPECT_STREQ compares contents rather than pointers, and a nullptr result counts as a
    // mismatch, so a missing id is reported instead of crashing.
    for (const auto& c : cases) EXPECT_STREQ(englishString(c.id), c.text) << "id " << c.id;
}
