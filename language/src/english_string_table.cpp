// The English string table. Texts stand exactly as the program shows them;
// placeholders are filled by the code that uses a text. Ids are the named
// constants that every user of a text shares (language/string_ids.h).
#include <algorithm>
#include <functional>

#include "language/english_strings.h"
#include "language/string_ids.h"

namespace language {
namespace {

// Each entry pairs a named id from string_ids.h with its text, and the entries must stand in
// strictly ascending id order. The static_assert below scans adjacent pairs for one whose first id
// is greater than or equal to the second, so an entry for 120 placed before 119, or a repeated id,
// stops the build. Placeholders such as %d, %s, %02X and %01.03f are stored unformatted, in printf
// style; changing one changes the arguments every caller must pass. Ids without a constant, such
// as 214 to 218 or 228 to 236, simply have no entry. To add a text, add its constant in the header
// first, then its entry here at its id's place.
constexpr EnglishString kTable[] = {
    // Program and start-up.
    {text::kProgramName, "VELMOR Tavrix Analog Field Setup"},
    {text::kUnableToOpenPort, "Unable to open COM%d, error = %d. Press Abort to exit, Retry to attempt to open the COM port again, or press Ignore to choose a different COM port."},
    {text::kPortNumber, "COM:%d"},
    {text::kDemonstrationMode, "Demonstration Mode"},
    // Port selection dialog.
    {text::kCommunicationsPort, "Communications Port"},
    {text::kSelectACommunicationsPort, "Select a Communications Port"},
    {text::kOk, "OK"},
    {text::kCancel, "Cancel"},
    // Menus.
    {text::kSelectCommunicationsPort, "Select Communications Port..."},
    {text::kEstablishCommunications, "Establish Communications"},
    {text::kCommunications, "Communications"},
    {text::kExit, "Exit"},
    {text::kEnglish, "English"},
    {text::kGerman, "German"},
    {text::kFrench, "French"},
    {text::kItalian, "Italian"},
    {text::kSpanish, "Spanish"},
    {text::kLanguage, "Language"},
    // Establishing communications.
    {text::kCannotEstablishQuestion, "Communications with the sensor can not be established. Please check connections and power to the senor. Click Retry to attempt to establish communications with the sensor again, or click Cancel to abort."},
    {text::kCannotEstablish, "Can not establish communications with sensor"},
    {text::kEstablished, "Communications established with sensor"},
    {text::kRefresh, "Refresh (F5)"},
    {text::kView, "View"},
    {text::kSensorInformation, "Sensor Information"},
    {text::kClickHereToRefresh, "Click Here To Refresh Data (F5)"},
    // Sensor information: list headings and titles.
    {text::kDataItem, "Data Item"},
    {text::kValue, "Value"},
    {text::kUnit, "Unit"},
    {text::kOutputConfigurationTitle, "Output Configuration"},
    {text::kSensorConfigurationTitle, "Sensor Configuration"},
    {text::kOutput1HardwareType, "Output 1 Hardware Type"},
    {text::kOutput1Configuration, "Output 1 Configuration"},
    {text::kOutput2HardwareType, "Output 2 Hardware Type"},
    {text::kOutput2Configuration, "Output 2 Configuration"},
    // Status line.
    {text::kErrorReadingField, "Error reading field $%02X"},
    {text::kCommunicationsComplete, "Communications Complete"},
    // Output hardware types.
    {text::kCurrent20mA, "Current (20mA)"},
    {text::kVoltageUnipolar, "Voltage, Unipolar (+10 VDC)"},
    {text::kVoltageBipolar, "Voltage, Bipolar (+/- 10 VDC)"},
    {text::kNone, "None"},
    // Output functions and magnets.
    {text::kInactive, "Inactive"},
    {text::kPosition, "Position"},
    {text::kVelocityWithDirection, "Velocity With Direction"},
    {text::kVelocityWithoutDirection, "Velocity Without Direction"},
    {text::kMagnet1, "Magnet 1"},
    {text::kMagnet2, "Magnet 2"},
    {text::kUnknownMagnet, "Unknown Magnet"},
    // Sensor rows and their units.
    {text::kSerialNumber, "Serial Number"},
    {text::kFirmwareVersion, "Firmware Version"},
    {text::kMillimetres, "mm"},
    {text::kInches, "in"},
    {text::kLength, "Length"},
    {text::kScalingFactor, "Scaling Factor"},
    {text::kHexadecimal, "hexadecimal"},
    {text::kGradient, "Gradient"},
    {text::kGradientUnit, "uS/in (m/s)"},
    {text::kCycleTime, "Cycle Time"},
    {text::kOffset, "Offset"},
    {text::kChargePumpStages, "Charge Pump Stages"},
    // Charge pump stages.
    {text::kOneStage, "1 Stage"},
    {text::kThreeStages, "3 Stages"},
    {text::kSixStages, "6 Stages"},
    // View menu and view list.
    {text::kLengthUnits, "Length Units"},
    {text::kOutput1Setup, "Output 1 Setup"},
    {text::kOutput2Setup, "Output 2 Setup"},
    // Output setup.
    {text::kVolts, "volts"},
    {text::kMilliamperes, "mA"},
    {text::kFunction, "Function"},
    {text::kMagnet, "Magnet"},
    {text::kOutputScaling, "Output Scaling (Referenced From Flange)"},
    {text::kNullSetpoint, "Null (Sepoint 1)"},
    {text::kSpanSetpoint, "Span (Setpoint 2)"},
    {text::kGetMagnetPosition, "Get Magnet Position"},
    {text::kSpanNotAboveNull, "The position entered for the Span (Setpoint 2) must be greater than the position entered for the Null (Setpoint 1)."},
    {text::kErrorOutput, "Error Output"},
    {text::kOutputWhenAboveSpan, "Output When Exceeding Span (Setpoint 2) Position"},
    {text::kOutputWhenBelowNull, "Output When Less Than Null (Setpoint 1) Position"},
    {text::kOtherError, "Other Error"},
    {text::kApplyChanges, "Apply Changes"},
    {text::kEntryRequired, "An entry is required in all fields on the dialog!"},
    {text::kErrorWritingField, "Error writing field $%02X"},
    {text::kMmPerSecond, "mm/s"},
    {text::kInPerSecond, "in/s"},
    {text::kOutputAtNull, "Output at Null (Setpoint 1)"},
    {text::kOutputAtSpan, "Output at Span (Setpoint 2)"},
    // Communications log.
    {text::kCommunicationsLog, "Communications Log"},
    {text::kClearContents, "Clear Contents"},
    {text::kSaveToDisk, "Save To Disk"},
    {text::kTextFilesFilter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {text::kUnableToOpenFile, "Unable to open file '%s'. Error = %d."},
    // Help menu and version.
    {text::kHelpContents, "Contents..."},
    {text::kVersionInformation, "Version Information..."},
    {text::kHelp, "Help"},
    {text::kProgramVersion, "VELMOR Tavrix Analog Field Setup V%d.%03d.%03d"},
    // Factory parameters.
    {text::kFactoryParameters, "Factory Parameters"},
    {text::kVWindow, "VWindow"},
    {text::kFilter, "Filter"},
    // DAC calibration.
    {text::kDacCalibration, "DAC Calibration"},
    {text::kDac1Setup, "DAC 1 Setup"},
    {text::kDac2Setup, "DAC 2 Setup"},
    {text::kOutputAtDacMinimum, "Output At DAC Minimum"},
    {text::kOutputAtDacMaximum, "Output At DAC Maximum"},
    {text::kSetDacToMinimum, "Set DAC To Minimum"},
    {text::kSetDacToMaximum, "Set DAC To Maximum"},
    // Magnet positions.
    {text::kMagnet1Position, "Magnet 1 Position Relative To Flange (%s)"},
    {text::kMagnet2Position, "Magnet 2 Position Relative To Flange (%s)"},
    {text::kContinuousUpdate, "Continuous Update"},
    {text::kMagnetPositions, "Magnet Positions"},
    // Factory menu.
    {text::kBackupToFile, "Backup Sensor Parameters To File..."},
    {text::kRestoreFromFile, "Restore Sensor Parameters From File..."},
    {text::kResetToFactoryDefaults, "Reset Sensor To Factory Defaults"},
    {text::kSetAsFactoryDefaults, "Set Sensor Parameters As Factory Defaults"},
    {text::kFactory, "Factory"},
    {text::kResetQuestion, "Reloading the factory default parameters will overwrite all parameters in the sensor with the parameters set at the time of manufacture. Are you sure you wish to continue?"},
    // Parameter files.
    {text::kParameterFileFilter, "Tavrix Analog Parameter File (*.dat)|*.dat|All Files (*.*)|*.*||"},
    {text::kDownloadingParameters, "Downloading parameters from sensor..."},
    {text::kParameterSystemError, "Error downloading from the sensor or uploading parameters to the sensor: Error from operating system."},
    {text::kNotAParameterFile, "The selected sensor parameter file is not a valid Tavrix Analog sensor parameter file"},
    {text::kParameterReadError, "Error downloading from the sensor or uploading parameters to the sensor: Error reading a data field from the sensor"},
    {text::kRestoreQuestion, "Uploading sensor parameters from a file to the sensor will overwrite all parameters in the sensor with the contents of the selected file. Are you sure you wish to proceed?"},
    {text::kUploadingParameters, "Uploading parameters to sensor..."},
    {text::kParameterWriteError, "Error downloading from the sensor or uploading parameters to the sensor: Error writing a data field to the sensor"},
    {text::kStoreQuestion, "Are you sure you wish to set the parameters that a currently in the sensor as the factory defaults?"},
    // Access codes and progress.
    {text::kPasswordPrompt, "Enter Password"},
    {text::kWrongPassword, "The password is not correct!"},
    {text::kCommunicationProgress, "Communication Progress"},
    // Output setup checks.
    {text::kOutputOutOfRange, "All output values must be between %01.03f %s and %01.03f %s."},
    {text::kMagnet2ForOutput1, "Magnet 2 is selected as the source for output 1. Are you sure this is the configuration you intended to select?"},
    {text::kOtherErrorInRange, "The output entered for the Other Error parameter (%01.03f %s) is within the specified measuring range of %01.03f %s to %01.03f %s. Are you sure this is the configuration you intended?"},
    {text::kVelocityOutOfRange, "All velocity values must be in the valid range of %01.01f %s to %01.01f %s."},
    {text::kSetpointsTooClose, "The minimum difference between the null and span positions must be %01.01f %s."},
    {text::kOutputAtRest, "Output At Rest"},
    {text::kOutputAtMaximumVelocity, "Output At Maximum Velocity"},
    {text::kRestVelocity, "Rest Velocity"},
    {text::kMaximumVelocity, "Maximum Velocity"},
    {text::kAutoReattempt, "Automatically Reattempt Communications On Error"},
    {text::kOutputTowardsHead, "Output At Maximum Velocity Towards Head"},
    {text::kOutputTowardsTip, "Output At Maximum Velocity Towards Tip"},
    {text::kVelocityTowardsHead, "Maximum Velocity Towards Head"},
    {text::kVelocityTowardsTip, "Maximum Velocity Towards Tip"},
    // Firmware download.
    {text::kDownloadFirmware, "Download Firmware"},
    {text::kClickDownloadToBegin, "Click Download button to begin"},
    {text::kNoFirmwareFiles, "No firmware files found"},
    {text::kDownloadingFirmware, "Downloading firmware to sensor..."},
    {text::kFirmwareDownloaded, "Firmware downloaded successfully!"},
    {text::kFirmwareDownloadFailed, "Warning! Error downloading firmware!"},
    // DAC calibration, manual set-up.
    {text::kSetupManualCalibration, "Setup Manual DAC Calibration"},
    {text::kManualCalibrationQuestion, "Setting up a manual DAC calibration will overwrite parameters programmed at the factory and will revert the sensor to default parameters. Are you sure you wish to proceed?"},
};

// Look-ups search the table by id: ids must be unique and ascending.
static_assert(std::ranges::adjacent_find(kTable, std::ranges::greater_equal{}, &EnglishString::id) ==
                  std::ranges::end(kTable),
              "keep the ids unique and in ascending order");

}  // namespace

// Returns a view of the static array itself, so the span never dangles and nothing is copied or
// sorted. The English module walks this span once when it is loaded, copying each id and text
// pointer into its resource list. The lookup below also relies on the order that the static_assert
// guarantees for this span.
std::span<const EnglishString> englishStringTable() { return kTable; }

}  // namespace language

// Declared in the global namespace, outside language, and answers by binary search rather than a
// scan. Callers get nullptr for any id without an entry, including ids in the gaps between
// numbered groups and ids below 100 or above 270, so a result must be checked before it is used as
// a C string.
const char* englishString(int id) {
    // The span refers to the same array that the static_assert checked, so the search below can
    // rely on its order.
    const auto table = language::englishStringTable();
    // The projection compares only each entry's id with the key, and lower_bound yields the first
    // entry whose id is not less than it. For example, 215 lies in the gap 214 to 218, so the
    // search lands on the entry for 219; 120 lands on its own entry. This holds only because the
    // ids ascend.
    const auto found = std::ranges::lower_bound(table, id, {}, &language::EnglishString::id);
    // Both checks are needed. Past the last entry, as for 271 or 50001, the iterator is end and
    // must not be read. Inside a gap it points to the next id, for example 219 for 215, and the
    // mismatch gives nullptr. For 0 the search lands on 100, which also mismatches. A found text
    // is a string literal with static storage, so the pointer stays valid for the whole program.
    return found != table.end() && found->id == id ? found->text : nullptr;
}
