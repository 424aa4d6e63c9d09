#pragma once
// The modal DAC calibration that the Factory menu opens behind its access
// code: a DAC calibration view of its own with an OK button. While it is
// open the device's results come to the dialog's own callback and reach only
// its view; the main window's callback is put back when the dialog goes.
#include <memory>

#include "basekit/callback.h"
#include "dac_calibration_view.h"
#include "uikit/base_dialog.h"
#include "uikit/message_event.h"

namespace fieldsetup {

class MainFrame;

class DacCalibrationDialog : public uikit::BaseDialog {
public:
    // Marks where the view goes (invisible).
    static constexpr int kViewFrameId = 1068;
    // Posted by the callback to the dialog; wParam the request number,
    // lParam the result.
    static constexpr unsigned kDialogResultMessage = uikit::kWmUser + 10;

    DacCalibrationDialog(MainFrame* mainWindow, TavrixAnalogSerialDevice* device);
    // Puts the saved callback back before anything of the dialog goes.
    ~DacCalibrationDialog() override;

    void setupTranslationMap() override;
    int OnInitDialog() override;

    DacCalibrationView* view() const { return view_.get(); }

protected:
    bool event(QEvent* event) override;

private:
    void deviceResultArrived(long result);  // device worker thread

    MainFrame* const mainWindow_;
    TavrixAnalogSerialDevice* const device_;
    std::unique_ptr<DacCalibrationView> view_;
    std::unique_ptr<Callback> callback_;
    Callback savedCallback_;
};

}  // namespace fieldsetup
