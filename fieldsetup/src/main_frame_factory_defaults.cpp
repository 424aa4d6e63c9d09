// The Factory menu's commands on the sensor's factory parameter set: reload
// it, or make the present parameters the new set behind the access code.
// Both are one write to a command field whose result comes back through the
// connection state machine. And the DAC calibration behind an access code of
// its own.
#include "dac_calibration_dialog.h"
#include "main_frame.h"
#include "password_dialog.h"
#include "sensor_view.h"
#include "uikit/modal_questions.h"
#include "window_messages.h"

namespace fieldsetup {
namespace {
namespace sid = sensorlink::factory_defaults_sid;

bool confirmed(int questionId, QWidget* owner) {
    return uikit::messageBoxById(questionId, platform::kMbYesNo | platform::kMbIconQuestion, owner) ==
           platform::kIdYes;
}
}  // namespace

bool MainFrame::askAccessCode(const std::string& code) {
    PasswordDialog dialog(this, sid::kPasswordPrompt);
    if (dialog.doModal() != uikit::kDialogOk) return false;
    if (sensorlink::accessCodeMatches(dialog.getText(), code)) return true;
    uikit::messageBoxById(sid::kWrongPassword, platform::kMbOk, this);
    return false;
}

void MainFrame::resetToFactoryDefaults() {
    if (!confirmed(sid::kResetQuestion, this)) return;
    writeFactoryCommand(kLinkResettingFactoryDefaults, sensorlink::kResetToFactoryDefaults);
}

void MainFrame::setAsFactoryDefaults() {
    if (!confirmed(sid::kStoreQuestion, this)) return;
    if (!askAccessCode(sensorlink::kStoreFactoryDefaultsCode)) return;
    writeFactoryCommand(kLinkStoringFactoryDefaults, sensorlink::kStoreAsFactoryDefaults);
}

void MainFrame::calibrateDacs() {
    if (!askAccessCode(sensorlink::kDacCalibrationCode)) return;
    // The view shown lets go of the line as when another view is chosen
    // (continuous magnet readings end), so that nothing of it comes between
    // the dialog's requests.
    if (SensorView* current = view(currentView_)) current->setNewValues();
    DacCalibrationDialog dialog(this, device_);
    dialog.doModal();
}

void MainFrame::writeFactoryCommand(int state, sensorlink::FactoryCommandWrite command) {
    setBusy(true);
    linkState_ = state;
    device_->setCommTimeout(sensorlink::kFactoryCommandReplyTimeoutMs);
    device_->putDataElement(command.field, command.value);
    postUntilAccepted([d = device_, field = command.field] { return d->postWrite(field); });
}

}  // namespace fieldsetup
