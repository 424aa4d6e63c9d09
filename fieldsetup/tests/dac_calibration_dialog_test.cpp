// The DAC calibration behind its access code from the Factory menu, on the
// real window over the in-process simulated sensor: what a wrong code does
// (nothing), what the dialog's view reads and writes, and that the window
// gets the device back when the dialog closes, also while a request of the
// dialog is still under way.
#include "dac_calibration_dialog.h"

#include <QCheckBox>

#include "field_setup_fixture.h"
#include "magnet_positions_view.h"

namespace fieldsetup::testing {
namespace {

using V = DacCalibrationView;
constexpr int kMagnetPositionsViewIndex = 3;
constexpr int kDacCalibrationViewIndex = 6;
constexpr const char* kComplete = "Communications Complete";

class DacCalibrationDialogTest : public FieldSetupTest {
protected:
    void SetUp() override {
        FieldSetupTest::SetUp();
        model->setStoredField(0x1D, 0x00224000);  // DAC 1 and DAC 2 current
        model->setStoredField(0x06, 4000);
        model->setStoredField(0x07, 20000);
        model->setStoredField(0x12, 3990);
        model->setStoredField(0x13, 19875);
        openMainWindow();
        ASSERT_TRUE(waitFor([&] { return !frame->isHoldingBack() && !frame->isAwaitingResult(); }));
        model->clearFramesReceived();
        frame->statusPanel()->setText("");
    }

    // Chooses the DAC calibration in the menu, types `code` and, if the
    // dialog opens, lets `inside` work in it before it is closed with OK.
    void calibrate(const char* code, std::function<void(DacCalibrationDialog&)> inside) {
        answers->answerDialog(typeCode(code));
        answers->answerDialog([inside = std::move(inside)](QDialog& dialog) {
            auto* calibration = dynamic_cast<DacCalibrationDialog*>(&dialog);
            if (calibration == nullptr) {
                ADD_FAILURE() << "not the DAC calibration: " << dialog.windowTitle().toStdString();
                return static_cast<int>(uikit::kDialogCancel);
            }
            calibration->show();
            inside(*calibration);
            calibration->ok();
            return static_cast<int>(uikit::kDialogOk);
        });
        frame->onCommand(kCmdDacCalibration);
    }

    static std::vector<std::string> points(const V& view) {
        std::vector<std::string> out;
        for (int i = 0; i < 4; ++i) out.push_back(view.pointEdit(i)->text().toStdString());
        return out;
    }

    // "Set DAC To Maximum" of DAC 2: the sensor hears it, and only it.
    void setDac2ToMaximum(V& view) {
        model->clearFramesReceived();
        frame->statusPanel()->setText("");
        static_cast<QPushButton*>(view.control(V::kDac2MaxButtonId))->click();
        ASSERT_TRUE(waitForStatus(kComplete));
        EXPECT_EQ(heard(*model), std::vector<std::string>{"S48"});
        EXPECT_EQ(model->lastSetDac(), 0x2FFFF);
    }

    // The window's own DAC calibration view, chosen and read.
    V* readWindowView() {
        frame->statusPanel()->setText("");
        frame->whenIdle([this] { frame->selectView(kDacCalibrationViewIndex); });
        EXPECT_TRUE(waitForStatus(kComplete));
        return static_cast<V*>(frame->view(kDacCalibrationViewIndex));
    }
};

TEST_F(DacCalibrationDialogTest, WithoutTheRightCodeNothingOpensAndNothingIsSent) {
    const struct {
        const char* name;
        const char* code;  // nullptr: cancelled
        bool refused;      // told that the code is wrong
    } cases[] = {
        {"cancelled", nullptr, false},
        {"the other access code", "QUIETLAKE", true},
        {"a trailing blank", "HOLDSTEAD ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto boxesBefore = answers->messageBoxTexts().size();
        const int dialogsBefore = answers->dialogsRun();
        answers->answerDialog(typeCode(c.code));
        if (c.refused) answers->answerMessageBox(platform::kIdOk);
        frame->onCommand(kCmdDacCalibration);
        EXPECT_EQ(answers->dialogsRun() - dialogsBefore, 1) << "the access code only";
        const auto texts = answers->messageBoxTexts();
        ASSERT_EQ(texts.size(), boxesBefore + (c.refused ? 1 : 0));
        if (c.refused) {
            EXPECT_EQ(texts.back(), "The password is not correct!");
        }
        EXPECT_TRUE(waitFor([&] { return !frame->isHoldingBack(); }));
        EXPECT_TRUE(heard(*model).empty());
    }
}

TEST_F(DacCalibrationDialogTest, TheDialogsViewReadsAndDrivesTheSensorAndTheWindowTakesOverAfterwards) {
    int opened = 0;
    calibrate("holdstead", [&](DacCalibrationDialog& dialog) {
        ++opened;
        EXPECT_EQ(dialog.windowTitle().toStdString(), "DAC Calibration");
        EXPECT_EQ(static_cast<QPushButton*>(dialog.control(uikit::kIdOkButton))->text().toStdString(), "OK");
        V& view = *dialog.view();
        EXPECT_TRUE(dialog.isAncestorOf(&view));
        // On a screen with room for it the view shows whole: every control
        // of it inside the dialog, and OK below it.
        for (QWidget* w : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(dialog.rect().contains(QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size())))
                << "cut off: " << w->metaObject()->className();
        EXPECT_GE(dialog.control(uikit::kIdOkButton)->geometry().top(), view.mapTo(&dialog, QPoint(0, view.height())).y());
        ASSERT_TRUE(waitForStatus(kComplete));
        EXPECT_EQ(heard(*model), (std::vector<std::string>{"G1D", "G06", "G07", "G12", "G13"}));
        EXPECT_EQ(view.dac1TypeBox()->currentText().toStdString(), "Current (20mA)");
        EXPECT_EQ(view.dac2TypeBox()->currentText().toStdString(), "Current (20mA)");
        EXPECT_EQ(points(view), (std::vector<std::string>{"4.000", "20.000", "3.990", "19.875"}));

        setDac2ToMaximum(view);
    });
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(frame->currentView(), 0) << "the window's view stays";

    // The window's requests are answered again, and to the right request:
    // its own view shows what the sensor holds now.
    model->setStoredField(0x06, 3998);
    model->clearFramesReceived();
    V* windowView = readWindowView();
    EXPECT_EQ(heard(*model), (std::vector<std::string>{"G1D", "G06", "G07", "G12", "G13"}));
    EXPECT_EQ(points(*windowView), (std::vector<std::string>{"3.998", "20.000", "3.990", "19.875"}));
    EXPECT_FALSE(frame->isBusy());
}

TEST_F(DacCalibrationDialogTest, ClosingWhileARequestIsUnderWayDropsItsResultAndTheWindowGoesOn) {
    simulator::FaultSettings slowDac;
    slowDac.delayedFields = {0x48};
    slowDac.replyDelayMs = 200;  // answered, within the reply time
    model->setFaults(slowDac);
    calibrate("HOLDSTEAD", [&](DacCalibrationDialog& dialog) {
        ASSERT_TRUE(waitForStatus(kComplete));
        model->clearFramesReceived();
        frame->statusPanel()->setText("");
        static_cast<QPushButton*>(dialog.view()->control(V::kDac1MinButtonId))->click();
        // Closed as soon as the sensor has the request, long before its reply.
        ASSERT_TRUE(waitFor([&] { return !heard(*model).empty(); }));
    });
    ASSERT_TRUE(waitFor([&] { return !frame->isBusy(); })) << "the cut-short sequence's busy phase ends";
    // Once the device has delivered the late result and the window has
    // handled what came of it, nothing shows that it reached a view.
    ASSERT_TRUE(device->waitUntilFree(5000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitFor([&] { return !frame->isHoldingBack(); }));
    EXPECT_EQ(statusText(), "");
    EXPECT_EQ(frame->linkState(), kLinkIdle);

    // The late result is not taken for the first read of the window's view,
    // and the device, busy with the request until then, takes the next one.
    V* windowView = readWindowView();
    EXPECT_EQ(heard(*model), (std::vector<std::string>{"S48", "G1D", "G06", "G07", "G12", "G13"}));
    EXPECT_EQ(model->lastSetDac(), 0x10000);
    EXPECT_EQ(windowView->dac1TypeBox()->currentText().toStdString(), "Current (20mA)");
    EXPECT_EQ(points(*windowView), (std::vector<std::string>{"4.000", "20.000", "3.990", "19.875"}));
}

TEST_F(DacCalibrationDialogTest, TheMagnetReadingsOfTheWindowEndWhileTheDialogHasTheLine) {
    frame->whenIdle([this] { frame->selectView(kMagnetPositionsViewIndex); });
    auto* magnets = static_cast<MagnetPositionsView*>(frame->view(kMagnetPositionsViewIndex));
    ASSERT_TRUE(waitFor([&] { return !frame->isBusy() && !magnets->isReading(); }));
    magnets->continuousBox()->click();
    const int cycles = magnets->completedCycles();
    ASSERT_TRUE(waitFor([&] { return magnets->completedCycles() > cycles; }));
    frame->statusPanel()->setText("");

    calibrate("HOLDSTEAD", [&](DacCalibrationDialog& dialog) {
        EXPECT_FALSE(magnets->continuousBox()->isChecked());
        // The status line may still tell the end of the last magnet reading.
        ASSERT_TRUE(waitFor([&] { return dialog.view()->mode() == V::Mode::Idle; }));
        const auto frames = heard(*model);
        const auto first = std::find(frames.begin(), frames.end(), "G1D");
        EXPECT_EQ(std::vector<std::string>(first, frames.end()),
                  (std::vector<std::string>{"G1D", "G06", "G07", "G12", "G13"}))
            << "nothing of the window's between the dialog's reads";
        EXPECT_EQ(points(*dialog.view()), (std::vector<std::string>{"4.000", "20.000", "3.990", "19.875"}));
    });
}

// Escape in the dialog's view closes the dialog as Cancel; the view itself
// stays in it.
TEST_F(DacCalibrationDialogTest, EscapeInTheViewClosesTheDialogAsCancel) {
    int opened = 0;
    calibrate("HOLDSTEAD", [&](DacCalibrationDialog& dialog) {
        ++opened;
        ASSERT_TRUE(waitForStatus(kComplete));
        QLineEdit* edit = dialog.view()->pointEdit(0);
        edit->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), uikit::kDialogCancel);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(dialog.view()->isVisibleTo(&dialog));
    });
    EXPECT_EQ(opened, 1);
}

// The line goes while the dialog is open and comes back with other values
// (another sensor on the same port): the dialog never shows the old values
// as current, reads the sensor that is there once communications are back,
// and its buttons drive that sensor without the dialog being opened again.
TEST_F(DacCalibrationDialogTest, AfterALostLineAndAReconnectTheDialogShowsTheSensorThereAndItsButtonsWork) {
    calibrate("HOLDSTEAD", [&](DacCalibrationDialog& dialog) {
        V& view = *dialog.view();
        ASSERT_TRUE(waitForStatus(kComplete));
        ASSERT_EQ(points(view), (std::vector<std::string>{"4.000", "20.000", "3.990", "19.875"}));

        line.disconnect();
        static_cast<QPushButton*>(view.control(V::kDac1MinButtonId))->click();  // finds the line gone
        ASSERT_TRUE(waitForStatus("Lost communication with COM21, trying to reconnect..."));
        EXPECT_EQ(points(view), (std::vector<std::string>{"", "", "", ""}));
        EXPECT_EQ(view.dac1TypeBox()->currentIndex(), -1);
        EXPECT_EQ(view.dac2TypeBox()->currentIndex(), -1);

        model->setStoredField(0x1D, 0x00334000);  // DAC 1 voltage, DAC 2 voltage
        model->setStoredField(0x06, 100);
        model->setStoredField(0x07, 9900);
        model->setStoredField(0x12, 110);
        model->setStoredField(0x13, 9800);
        model->clearFramesReceived();
        line.reconnect();
        ASSERT_TRUE(waitFor([&] { return points(view)[0] == "0.100" && !frame->isBusy(); }, 15000));
        EXPECT_EQ(points(view), (std::vector<std::string>{"0.100", "9.900", "0.110", "9.800"}));
        EXPECT_EQ(view.dac1TypeBox()->currentText().toStdString(), "Voltage, Unipolar (+10 VDC)");

        setDac2ToMaximum(view);
    });
}

}  // namespace
}  // namespace fieldsetup::testing
