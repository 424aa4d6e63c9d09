// The Factory menu's commands on the sensor's factory parameter set: reload
// it, or make the present parameters the new set behind the access code.
// Both are one write to a command field whose result ends a state of the
// connection supervisor. And the DAC calibration behind an access code of
// its own.
#include "connection_supervisor.h"
#include "dac_calibration_dialog.h"
#include "factory_actions.h"
#include "main_frame.h"
#include "password_dialog.h"
#include "uikit/modal_questions.h"

namespace fieldsetup {
namespace {
namespace sid = sensorlink::factory_defaults_sid;

bool confirmed(int questionId, QWidget* owner) {
    return uikit::messageBoxById(questionId, platform::kMbYesNo | platform::kMbIconQuestion, owner) ==
           platform::kIdYes;
}
}  // namespace

bool FactoryActions::askAccessCode(const std::string& code) {
    PasswordDialog dialog(&window_, sid::kPasswordPrompt);
    if (dialog.doModal() != uikit::kDialogOk) return false;
    if (sensorlink::accessCodeMatches(dialog.getText(), code)) return true;
    uikit::messageBoxById(sid::kWrongPassword, platform::kMbOk, &window_);
    return false;
}

void FactoryActions::resetToFactoryDefaults() {
    if (!confirmed(sid::kResetQuestion, &window_)) return;
    supervisor_.writeFactoryCommand(kLinkResettingFactoryDefaults, sensorlink::kResetToFactoryDefaults);
}

void FactoryActions::setAsFactoryDefaults() {
    if (!confirmed(sid::kStoreQuestion, &window_)) return;
    if (!askAccessCode(sensorlink::kStoreFactoryDefaultsCode)) return;
    supervisor_.writeFactoryCommand(kLinkStoringFactoryDefaults, sensorlink::kStoreAsFactoryDefaults);
}

void FactoryActions::calibrateDacs() {
    if (!askAccessCode(sensorlink::kDacCalibrationCode)) return;
    // The view shown lets go of the line as when another view is chosen
    // (continuous magnet readings end), so that nothing of it comes between
    // the dialog's requests.
    window_.leaveCurrentViewForDialog();
    DacCalibrationDialog dialog(&window_, &device_);
    dialog.doModal();
}

}  // namespace fieldsetup
