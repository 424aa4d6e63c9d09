// The Factory menu's commands on the sensor's factory parameter set: reload
// it, or make the present parameters the new set behind the access code.
// Both are one write to a command field whose result comes back through the
// connection state machine. And the DAC calibration behind an access code of
// its own.
#include "dac_calibration_dialog.h"
#include "main_frame.h"
#include "password_dialog.h"
#include "sensor_view.h"
#include "sensorlink/field_catalogue.h"
#include "uikit/modal_questions.h"
#include "window_messages.h"

namespace fieldsetup {
namespace {
constexpr uint8_t kResetFactoryDefaultsField = sensorlink::field::kReloadFactoryDefaults;
constexpr uint8_t kStoreFactoryDefaultsField = sensorlink::field::kSaveFactorySpace;
// The security code that lets the sensor store its factory parameter set.
constexpr int32_t kFactoryStoreSecurityCode = 0x5A455751;
constexpr unsigned long kFactoryCommandReplyTimeoutMs = 2000;
constexpr int kResetQuestion = 213;
constexpr int kStoreQuestion = 227;
constexpr int kPasswordPrompt = 237;
constexpr int kWrongPasswordText = 239;
const std::string kStoreFactoryDefaultsCode = "QUIETLAKE";
const std::string kDacCalibrationCode = "HOLDSTEAD";

bool confirmed(int questionId, QWidget* owner) {
    return uikit::messageBoxById(questionId, platform::kMbYesNo | platform::kMbIconQuestion, owner) ==
           platform::kIdYes;
}
}  // namespace

bool MainFrame::askAccessCode(const std::string& code) {
    PasswordDialog dialog(this, kPasswordPrompt);
    if (dialog.doModal() != uikit::kDialogOk) return false;
    if (accessCodeMatches(dialog.getText(), code)) return true;
    uikit::messageBoxById(kWrongPasswordText, platform::kMbOk, this);
    return false;
}

void MainFrame::resetToFactoryDefaults() {
    if (!confirmed(kResetQuestion, this)) return;
    writeFactoryCommand(kLinkResettingFactoryDefaults, kResetFactoryDefaultsField, 0);
}

void MainFrame::setAsFactoryDefaults() {
    if (!confirmed(kStoreQuestion, this)) return;
    if (!askAccessCode(kStoreFactoryDefaultsCode)) return;
    writeFactoryCommand(kLinkStoringFactoryDefaults, kStoreFactoryDefaultsField, kFactoryStoreSecurityCode);
}

void MainFrame::calibrateDacs() {
    if (!askAccessCode(kDacCalibrationCode)) return;
    // The view shown lets go of the line as when another view is chosen
    // (continuous magnet readings end), so that nothing of it comes between
    // the dialog's requests.
    if (SensorView* current = view(currentView_)) current->setNewValues();
    DacCalibrationDialog dialog(this, device_);
    dialog.doModal();
}

void MainFrame::writeFactoryCommand(int state, uint8_t field, int32_t value) {
    setBusy(true);
    linkState_ = state;
    device_->setCommTimeout(kFactoryCommandReplyTimeoutMs);
    device_->putDataElement(field, value);
    postUntilAccepted([d = device_, field] { return d->postWrite(field); });
}

}  // namespace fieldsetup
