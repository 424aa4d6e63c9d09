#pragma once
// The modal DAC calibration that the Factory menu opens behind its access
// code: a DAC calibration view of its own, in a scroll area that lets it fit
// a small screen, with an OK button. The view asks
// the device through its own request channel, as every view does, so its
// results reach it alone. While the dialog is open the main window counts
// the view among its own: it is blanked when the link is lost or
// established anew, and read again once communications are back.
#include <memory>

#include "dac_calibration_view.h"
#include "uikit/base_dialog.h"

namespace fieldsetup {

class MainFrame;

class DacCalibrationDialog : public uikit::BaseDialog {
public:
    // Marks where the view goes (invisible).
    static constexpr int kViewFrameId = 1068;

    DacCalibrationDialog(MainFrame* mainWindow, TavrixAnalogSerialDevice* device);
    // The view's request still under way is given up.
    ~DacCalibrationDialog() override;

    void setupTranslationMap() override;
    int OnInitDialog() override;

    DacCalibrationView* view() const { return view_.get(); }

private:
    // A dialog larger than the room the screen leaves shrinks the view's
    // place `host` (whose view then scrolls) and moves OK up with it.
    void fitToScreen(QWidget& host);

    MainFrame* const mainWindow_;
    std::unique_ptr<DacCalibrationView> view_;
};

}  // namespace fieldsetup
