#pragma once
// The main window's messages and its menu commands.
#include "sensorlink/tavrix_analog_serial_device.h"
#include "uikit/message_event.h"

namespace fieldsetup {

constexpr unsigned kBusyMessage = uikit::kWmUser + 51;
constexpr unsigned kStatusTextMessage = uikit::kWmUser + 52;
constexpr unsigned kResultMessage = uikit::kWmUser + 53;  // lParam: 1 success, kResultNone, else failure
constexpr unsigned kLostLinkMessage = lostLinkMessage;  // posted by the device
static_assert(kLostLinkMessage == uikit::kWmUser + 99);

// lParam of kResultMessage when a new sequence begins: no outcome yet, the
// LED grey.
constexpr intptr_t kResultNone = -1;

// lParam of the Establish Communications command that the window posts
// itself as the automatic re-attempt after a view's failure; the command of
// the user (and of every other sender) has 0.
constexpr intptr_t kAutomaticReattempt = 1;

// Menu commands.
constexpr int kCmdSelectPort = 1078;
constexpr int kCmdToggleAutoReattempt = 1079;
constexpr int kCmdEstablishCommunications = 1080;
constexpr int kCmdRefresh = 1081;
constexpr int kCmdMillimetres = 1083;
constexpr int kCmdInches = 1084;
constexpr int kCmdEnglish = 1085;
constexpr int kCmdGerman = 1086;
constexpr int kCmdFrench = 1087;
constexpr int kCmdItalian = 1088;
constexpr int kCmdSpanish = 1089;
constexpr int kCmdBackupToFile = 1091;
constexpr int kCmdRestoreFromFile = 1092;
constexpr int kCmdResetToFactoryDefaults = 1093;
constexpr int kCmdSetAsFactoryDefaults = 1094;
constexpr int kCmdDacCalibration = 1095;
constexpr int kCmdHelpContents = 1097;
constexpr int kCmdVersionInformation = 1099;
constexpr int kCmdExit = 1100;

// The language bit of a language command, 0 for any other command.
constexpr int languageBitOfCommand(int command) {
    switch (command) {
        case kCmdEnglish: return 1;
        case kCmdGerman: return 2;
        case kCmdFrench: return 8;
        case kCmdItalian: return 4;
        case kCmdSpanish: return 16;
        default: return 0;
    }
}

}  // namespace fieldsetup
