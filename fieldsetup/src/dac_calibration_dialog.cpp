#include "dac_calibration_dialog.h"

#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

#include "language/string_ids.h"
#include "main_frame.h"
#include "view_host.h"

namespace fieldsetup {
namespace text = language::text;

namespace {

// Dialog resource 126: the view's place, as large as the view, and OK
// centred under it.
constexpr int kMargin = 7;
constexpr int kViewWidth = DacCalibrationView::kWidthInDialogUnits;
constexpr int kViewHeight = DacCalibrationView::kHeightInDialogUnits;
constexpr int kOkWidth = 50;
constexpr int kOkHeight = 14;

class DacCalibrationDialogTemplate : public uikit::DialogTemplate {
public:
    const char* name() const override { return "126"; }
    QSize sizeInDialogUnits() const override {
        return {kViewWidth + 2 * kMargin, kViewHeight + 2 * kMargin + kOkHeight + kMargin};
    }
    void build(uikit::BaseDialog& d) const override {
        d.setWindowTitle("*Calibrate DACs");
        auto* place = d.addControl(DacCalibrationDialog::kViewFrameId, new QFrame,
                                   {kMargin, kMargin, kViewWidth, kViewHeight});
        place->setVisible(false);
        auto* ok = d.addControl(uikit::kIdOkButton, new QPushButton,
                                {kMargin + (kViewWidth - kOkWidth) / 2, kMargin + kViewHeight + kMargin, kOkWidth, kOkHeight});
        ok->setDefault(true);
    }
};

const DacCalibrationDialogTemplate dacCalibrationDialogTemplate;

}  // namespace

DacCalibrationDialog::DacCalibrationDialog(MainFrame* mainWindow, TavrixAnalogSerialDevice* device)
    : uikit::BaseDialog(&dacCalibrationDialogTemplate, mainWindow),
      mainWindow_(mainWindow),
      view_(std::make_unique<DacCalibrationView>(mainWindow, device)) {
    mainWindow_->addDialogView(view_.get());
}

DacCalibrationDialog::~DacCalibrationDialog() {
    // A request of the view still under way is dropped, not waited for: the
    // user may close while a slow exchange runs, and nothing the view would
    // do with the result is wanted once it is gone. The device finishes the
    // exchange and frees itself. A sequence cut short so leaves earlier
    // writes in the sensor without storing them, as a failed write does.
    mainWindow_->removeDialogView(view_.get());
    view_.reset();
}

void DacCalibrationDialog::setupTranslationMap() {
    setCaptionId(text::kDacCalibration);
    addToTranslationMap(uikit::kIdOkButton, text::kOk);
}

int DacCalibrationDialog::OnInitDialog() {
    uikit::BaseDialog::OnInitDialog();
    view_->makeDialog(this, nullptr);
    view_->translate();
    auto* host = new ViewHost(view_.get(), this);
    if (QWidget* place = control(kViewFrameId)) host->setGeometry(place->geometry());
    fitToScreen(*host);
    host->show();
    translate();
    view_->getCurrentValues();
    return 1;
}

void DacCalibrationDialog::fitToScreen(QWidget& host) {
    const QScreen* screen = mainWindow_->screen();
    if (screen == nullptr) return;
    // Room for the window manager's title bar and frame around the dialog.
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QSize room = screen->availableGeometry().size() -
                       QSize(2 * frame, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * frame);
    const int narrower = std::max(0, width() - room.width());
    const int lower = std::max(0, height() - room.height());
    if (narrower == 0 && lower == 0) return;
    host.resize(host.width() - narrower, host.height() - lower);
    if (QWidget* ok = control(uikit::kIdOkButton)) ok->move(ok->x() - narrower / 2, ok->y() - lower);
    resize(width() - narrower, height() - lower);
}

}  // namespace fieldsetup
