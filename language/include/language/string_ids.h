#pragma once
// The ids of the program's string table, by name: the one home of every
// string id. The English table is written with these names, and every
// program, view and dialog that loads a text names it here, so the numbers
// cannot drift between the table and its users. The numbers themselves are
// what language modules share and must not change. Names follow the English
// text; the comment quotes it where the name alone does not show it.
// Header only: Qt-free code (sensorlink, the command-line tool) uses it too.

namespace language::text {

// Program and start-up.
constexpr int kProgramName = 100;          // "VELMOR Tavrix Analog Field Setup"
constexpr int kUnableToOpenPort = 101;     // "Unable to open COM%d, error = %d. Press Abort ..."
constexpr int kPortNumber = 102;           // "COM:%d"
constexpr int kDemonstrationMode = 103;
// Port selection dialog.
constexpr int kCommunicationsPort = 104;
constexpr int kSelectACommunicationsPort = 105;
constexpr int kOk = 106;
constexpr int kCancel = 107;
// Menus.
constexpr int kSelectCommunicationsPort = 108;  // "Select Communications Port..."
constexpr int kEstablishCommunications = 109;
constexpr int kCommunications = 110;
constexpr int kExit = 111;
constexpr int kEnglish = 112;
constexpr int kGerman = 113;
constexpr int kFrench = 114;
constexpr int kItalian = 115;
constexpr int kSpanish = 116;
constexpr int kLanguage = 117;
// Establishing communications.
constexpr int kCannotEstablishQuestion = 118;  // Retry/Cancel: "Communications with the sensor can not be established. ..."
constexpr int kCannotEstablish = 119;          // "Can not establish communications with sensor"
constexpr int kEstablished = 120;              // "Communications established with sensor"
constexpr int kRefresh = 121;                  // "Refresh (F5)"
constexpr int kView = 122;
constexpr int kSensorInformation = 123;
constexpr int kClickHereToRefresh = 124;  // "Click Here To Refresh Data (F5)"
// Sensor information: list headings and titles.
constexpr int kDataItem = 125;
constexpr int kValue = 126;
constexpr int kUnit = 127;
constexpr int kOutputConfigurationTitle = 128;
constexpr int kSensorConfigurationTitle = 129;
constexpr int kOutput1HardwareType = 130;
constexpr int kOutput1Configuration = 131;
constexpr int kOutput2HardwareType = 132;
constexpr int kOutput2Configuration = 133;
// Status line.
constexpr int kErrorReadingField = 134;  // "Error reading field $%02X"
constexpr int kCommunicationsComplete = 135;
// Output hardware types.
constexpr int kCurrent20mA = 136;
constexpr int kVoltageUnipolar = 137;
constexpr int kVoltageBipolar = 138;
constexpr int kNone = 139;
// Output functions and magnets.
constexpr int kInactive = 140;
constexpr int kPosition = 141;
constexpr int kVelocityWithDirection = 142;
constexpr int kVelocityWithoutDirection = 143;
constexpr int kMagnet1 = 144;
constexpr int kMagnet2 = 145;
constexpr int kUnknownMagnet = 146;
// Sensor rows and their units.
constexpr int kSerialNumber = 147;
constexpr int kFirmwareVersion = 148;
constexpr int kMillimetres = 149;  // "mm"
constexpr int kInches = 150;       // "in"
constexpr int kLength = 151;
constexpr int kScalingFactor = 152;
constexpr int kHexadecimal = 153;
constexpr int kGradient = 154;
constexpr int kGradientUnit = 155;  // "uS/in (m/s)"
constexpr int kCycleTime = 156;
constexpr int kOffset = 157;
constexpr int kChargePumpStages = 158;
// Charge pump stages.
constexpr int kOneStage = 159;
constexpr int kThreeStages = 160;
constexpr int kSixStages = 161;
// View menu and view list.
constexpr int kLengthUnits = 162;
constexpr int kOutput1Setup = 163;
constexpr int kOutput2Setup = 164;
// Output setup.
constexpr int kVolts = 165;
constexpr int kMilliamperes = 166;  // "mA"
constexpr int kFunction = 167;
constexpr int kMagnet = 168;
constexpr int kOutputScaling = 169;  // "Output Scaling (Referenced From Flange)"
constexpr int kNullSetpoint = 170;   // "Null (Sepoint 1)"
constexpr int kSpanSetpoint = 171;   // "Span (Setpoint 2)"
constexpr int kGetMagnetPosition = 172;
constexpr int kSpanNotAboveNull = 173;  // "The position entered for the Span (Setpoint 2) must be greater than ..."
constexpr int kErrorOutput = 174;
constexpr int kOutputWhenAboveSpan = 175;
constexpr int kOutputWhenBelowNull = 176;
constexpr int kOtherError = 177;
constexpr int kApplyChanges = 178;
constexpr int kEntryRequired = 179;      // "An entry is required in all fields on the dialog!"
constexpr int kErrorWritingField = 180;  // "Error writing field $%02X"
constexpr int kMmPerSecond = 181;
constexpr int kInPerSecond = 182;
constexpr int kOutputAtNull = 183;
constexpr int kOutputAtSpan = 184;
// Communications log.
constexpr int kCommunicationsLog = 185;
constexpr int kClearContents = 186;
constexpr int kSaveToDisk = 187;
constexpr int kTextFilesFilter = 188;   // "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"
constexpr int kUnableToOpenFile = 189;  // "Unable to open file '%s'. Error = %d."
// Help menu and version.
constexpr int kHelpContents = 190;  // "Contents..."
constexpr int kVersionInformation = 191;
constexpr int kHelp = 192;
constexpr int kProgramVersion = 193;  // "VELMOR Tavrix Analog Field Setup V%d.%03d.%03d"
// Factory parameters.
constexpr int kFactoryParameters = 194;
constexpr int kVWindow = 195;
constexpr int kFilter = 196;
// DAC calibration.
constexpr int kDacCalibration = 197;
constexpr int kDac1Setup = 198;
constexpr int kDac2Setup = 199;
constexpr int kOutputAtDacMinimum = 200;
constexpr int kOutputAtDacMaximum = 201;
constexpr int kSetDacToMinimum = 202;
constexpr int kSetDacToMaximum = 203;
// Magnet positions.
constexpr int kMagnet1Position = 204;  // "Magnet 1 Position Relative To Flange (%s)"
constexpr int kMagnet2Position = 205;  // "Magnet 2 Position Relative To Flange (%s)"
constexpr int kContinuousUpdate = 206;
constexpr int kMagnetPositions = 207;
// Factory menu.
constexpr int kBackupToFile = 208;             // "Backup Sensor Parameters To File..."
constexpr int kRestoreFromFile = 209;          // "Restore Sensor Parameters From File..."
constexpr int kResetToFactoryDefaults = 210;   // "Reset Sensor To Factory Defaults"
constexpr int kSetAsFactoryDefaults = 211;     // "Set Sensor Parameters As Factory Defaults"
constexpr int kFactory = 212;
constexpr int kResetQuestion = 213;  // Yes/No before the factory set is reloaded
// Parameter files.
constexpr int kParameterFileFilter = 219;
constexpr int kDownloadingParameters = 220;  // "Downloading parameters from sensor..."
constexpr int kParameterSystemError = 221;   // "... Error from operating system."
constexpr int kNotAParameterFile = 222;
constexpr int kParameterReadError = 223;   // "... Error reading a data field from the sensor"
constexpr int kRestoreQuestion = 224;      // Yes/No before a parameter file overwrites the sensor's parameters
constexpr int kUploadingParameters = 225;  // "Uploading parameters to sensor..."
constexpr int kParameterWriteError = 226;  // "... Error writing a data field to the sensor"
constexpr int kStoreQuestion = 227;        // Yes/No before the present parameters become the factory set
// Access codes and progress.
constexpr int kPasswordPrompt = 237;  // "Enter Password"
constexpr int kWrongPassword = 239;   // "The password is not correct!"
constexpr int kCommunicationProgress = 243;
// Output setup checks.
constexpr int kOutputOutOfRange = 244;    // "All output values must be between %01.03f %s and %01.03f %s."
constexpr int kMagnet2ForOutput1 = 245;   // Yes/No: "Magnet 2 is selected as the source for output 1. ..."
constexpr int kOtherErrorInRange = 246;   // Yes/No: "The output entered for the Other Error parameter ..."
constexpr int kVelocityOutOfRange = 247;  // "All velocity values must be in the valid range of ..."
constexpr int kSetpointsTooClose = 253;   // "The minimum difference between the null and span positions must be ..."
constexpr int kOutputAtRest = 254;
constexpr int kOutputAtMaximumVelocity = 255;
constexpr int kRestVelocity = 256;
constexpr int kMaximumVelocity = 257;
constexpr int kAutoReattempt = 258;  // "Automatically Reattempt Communications On Error"
constexpr int kOutputTowardsHead = 259;
constexpr int kOutputTowardsTip = 260;
constexpr int kVelocityTowardsHead = 261;
constexpr int kVelocityTowardsTip = 262;
// Firmware download.
constexpr int kDownloadFirmware = 263;
constexpr int kClickDownloadToBegin = 264;  // "Click Download button to begin"
constexpr int kNoFirmwareFiles = 265;
constexpr int kDownloadingFirmware = 266;
constexpr int kFirmwareDownloaded = 267;      // "Firmware downloaded successfully!"
constexpr int kFirmwareDownloadFailed = 268;  // "Warning! Error downloading firmware!"
// DAC calibration, manual set-up.
constexpr int kSetupManualCalibration = 269;
constexpr int kManualCalibrationQuestion = 270;  // Yes/No before a manual calibration reverts to defaults

}  // namespace language::text
