#pragma once
// The DAC calibration dialog for the screenshot, opened from the Factory menu
// over the main window: the access code typed, the dialog's view read from
// the sensor, then the picture of the screen around both windows taken and
// the dialog closed. Returns whether the picture was saved.
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "dac_calibration_dialog.h"
#include "main_frame.h"
#include "password_dialog.h"
#include "window_messages.h"

namespace fieldsetup {

class DacCalibrationPicture : public uikit::ModalAnswerer {
public:
    DacCalibrationPicture(MainFrame& frame, const char* path) : frame_(frame), path_(path) {}

    int messageBox(const uikit::MessageBoxQuestion& question) override {
        std::printf("  (unexpected message: %s)\n", question.text.c_str());
        return platform::kIdOk;
    }
    std::optional<std::string> fileDialog(const uikit::FileDialogQuestion&) override { return std::nullopt; }
    int runDialog(QDialog& dialog) override {
        if (auto* password = dynamic_cast<PasswordDialog*>(&dialog)) {
            static_cast<QLineEdit*>(password->control(PasswordDialog::kCodeId))->setText("HOLDSTEAD");
            password->ok();
            return uikit::kDialogOk;
        }
        auto* calibration = dynamic_cast<DacCalibrationDialog*>(&dialog);
        if (calibration == nullptr) return uikit::kDialogCancel;
        calibration->show();
        const bool complete = QTest::qWaitForWindowExposed(calibration) &&
                              QTest::qWaitFor([&] { return communicationsComplete(frame_); }, 20000) &&
                              QTest::qWaitFor([&] { return !frame_.isBusy(); }, 5000);
        QTest::qWait(500);
        saved_ = saveScreenArea(frame_.frameGeometry().united(calibration->frameGeometry()), path_,
                                complete ? "" : " (not complete)");
        calibration->ok();
        return uikit::kDialogOk;
    }
    bool saved() const { return saved_; }

private:
    MainFrame& frame_;
    const char* path_;
    bool saved_ = false;
};

inline bool takeDacCalibrationPicture(MainFrame& frame, const char* path) {
    auto picture = std::make_shared<DacCalibrationPicture>(frame, path);
    auto previous = uikit::installModalAnswerer(picture);
    frame.statusPanel()->setText("");
    frame.onCommand(kCmdDacCalibration);
    uikit::installModalAnswerer(previous);
    return picture->saved();
}

}  // namespace fieldsetup
