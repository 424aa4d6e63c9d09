// Every view of the real main window on the screen the process was started
// with (see view_layout_main.cpp: the build runs this program once for each
// screen size and scale factor the views must fit): the window maximized as
// the program shows it, each view selected and read from the in-process
// simulated sensor, then its layout checked. No control may cover another,
// and a control the window cannot show whole must lie in a scroll area that
// brings it into sight.
#include <QGuiApplication>
#include <QScreen>

#include "dac_calibration_dialog.h"
#include "field_setup_fixture.h"
#include "layout_checks.h"

namespace fieldsetup::testing {
namespace {

class ViewLayoutTest : public FieldSetupTest {
protected:
    // Selects view `index` and waits until it has read what it reads.
    void showView(int index) {
        frame->statusPanel()->setText("");
        frame->whenIdle([this, index] { frame->selectView(index); });
        ASSERT_TRUE(waitFor([&] { return frame->currentView() == index; }));
        ASSERT_TRUE(waitFor([&] { return !frame->isBusy() && !frame->isAwaitingResult(); }));
        QTest::qWait(50);  // lists that fit themselves to their items do so a moment later
    }
};

TEST_F(ViewLayoutTest, EveryViewFitsTheScreenOrScrollsAndNoControlCoversAnother) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
    SCOPED_TRACE("screen " + std::to_string(screen.width()) + "x" + std::to_string(screen.height()) +
                 " (device-independent pixels), scale " + scale.toStdString());
    openMainWindow();
    frame->showMaximized();
    ASSERT_TRUE(waitFor([&] { return frame->size() == screen.size() || frame->frameGeometry().size() == screen.size(); }))
        << "the window is " << frame->width() << "x" << frame->height();
    EXPECT_TRUE(screen.contains(frame->frameGeometry())) << "the window does not fit the screen";
    ASSERT_TRUE(waitFor([&] { return !frame->isBusy() && !frame->isAwaitingResult(); }));

    for (int index = 0; index < MainFrame::kViewCount; ++index) {
        showView(index);
        SCOPED_TRACE("view " + std::to_string(index) + " (" + frame->view(index)->dialogTemplate()->name() + ")");
        EXPECT_EQ(frame->viewHost(index)->geometry(), frame->viewRect());
        for (const std::string& fault : layoutFaults(*frame)) ADD_FAILURE() << fault;
    }
}

// The DAC calibration dialog of the Factory menu holds a view too: it fits
// the screen, its view scrolling where the room is less than it needs.
TEST_F(ViewLayoutTest, TheDacCalibrationDialogFitsTheScreenOrScrolls) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    openMainWindow();
    frame->showMaximized();
    ASSERT_TRUE(waitFor([&] { return !frame->isBusy() && !frame->isAwaitingResult(); }));
    bool opened = false;
    answers->answerDialog(typeCode("holdstead"));
    answers->answerDialog([&](QDialog& dialog) {
        auto* calibration = dynamic_cast<DacCalibrationDialog*>(&dialog);
        if (calibration == nullptr) return static_cast<int>(uikit::kDialogCancel);
        opened = true;
        calibration->show();
        EXPECT_TRUE(waitFor([&] { return !calibration->view()->isRequestPending(); }));
        QTest::qWait(50);
        EXPECT_LE(calibration->frameGeometry().width(), screen.width());
        EXPECT_LE(calibration->frameGeometry().height(), screen.height());
        for (const std::string& fault : layoutFaults(*calibration)) ADD_FAILURE() << fault;
        calibration->ok();
        return static_cast<int>(uikit::kDialogOk);
    });
    frame->onCommand(kCmdDacCalibration);
    EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace fieldsetup::testing
