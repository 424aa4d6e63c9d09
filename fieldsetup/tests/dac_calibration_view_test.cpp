// The DAC calibration view on an in-process simulated sensor: what a refresh
// reads and shows, DAC 2 following DAC 1's type, and what the sensor hears
// from Apply, the buttons that drive a DAC to a limit and the manual
// calibration setup (in order, and nothing stored after a refused write).
#include "dac_calibration_view.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>

#include "field_setup_fixture.h"
#include "sensor_info_view.h"

namespace fieldsetup::testing {
namespace {

using V = DacCalibrationView;
constexpr int kDacCalibrationViewIndex = 6;
constexpr const char* kComplete = "Communications Complete";

class DacCalibrationViewTest : public FieldSetupTest {
protected:
    // The view is looked up by its index in the main window's list of views.
    V* view() const { return static_cast<V*>(frame->view(kDacCalibrationViewIndex)); }

    // The DAC calibration shown and read in the open main window; the
    // sensor's record of frames emptied afterwards.
    void openView() {
        // The window must be active for the focus check after a refused Apply to mean anything.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        frame->statusPanel()->setText("");
        // selectView is deferred through whenIdle. The wait for the complete status then covers
        // the whole read.
        frame->whenIdle([this] { frame->selectView(kDacCalibrationViewIndex); });
        ASSERT_TRUE(waitForStatus(kComplete));
        model->clearFramesReceived();
        frame->statusPanel()->setText("");
    }
    void choose(QComboBox* box, int data) {
        const int index = box->findData(data);
        ASSERT_GE(index, 0) << data;
        box->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only on a user's choice.
        // It is emitted here by hand so the view reacts as it would to the user.
        emit box->activated(index);
    }
    // Controls are looked up by id and clicked as a user would.
    void click(int id) { static_cast<QPushButton*>(view()->control(id))->click(); }
    std::string unitLabel(int id) const { return static_cast<QLabel*>(view()->control(id))->text().toStdString(); }
    // The order is DAC 1 at min, DAC 1 at max, DAC 2 at min, DAC 2 at max.
    std::vector<std::string> units() const {
        return {unitLabel(V::kDac1AtMinUnitId), unitLabel(V::kDac1AtMaxUnitId), unitLabel(V::kDac2AtMinUnitId),
                unitLabel(V::kDac2AtMaxUnitId)};
    }
    // The four entries are in field order 0x06, 0x07, 0x12, 0x13, shown in thousandths. For
    // example, a stored 19875 shows as "19.875".
    std::vector<std::string> points() const {
        std::vector<std::string> out;
        for (int i = 0; i < 4; ++i) out.push_back(view()->pointEdit(i)->text().toStdString());
        return out;
    }
};

TEST_F(DacCalibrationViewTest, ARefreshShowsTheTypesAndPointsAndDacTwoFollowsDacOne) {
    model->setStoredField(0x1D, 0x00124000);  // DAC 1 current, DAC 2 inactive
    model->setStoredField(0x06, 4000);
    model->setStoredField(0x07, 20000);
    model->setStoredField(0x12, 3990);
    model->setStoredField(0x13, 19875);
    openMainWindow();
    openView();
    EXPECT_EQ(view()->dac1TypeBox()->currentText().toStdString(), "Current (20mA)");
    EXPECT_EQ(view()->dac2TypeBox()->currentText().toStdString(), "Inactive");
    EXPECT_EQ(units(), std::vector<std::string>(4, "mA"));
    EXPECT_EQ(points(), (std::vector<std::string>{"4.000", "20.000", "3.990", "19.875"}));
    EXPECT_FALSE(view()->applyButton()->isEnabled()) << "nothing changed yet";

    // An inactive DAC 2 stays inactive; an active one follows DAC 1's type.
    choose(view()->dac1TypeBox(), sensorlink::kDacVoltageBipolar);
    EXPECT_EQ(view()->dac2TypeBox()->currentText().toStdString(), "Inactive");
    EXPECT_EQ(units(), std::vector<std::string>(4, "volts"));
    choose(view()->dac1TypeBox(), sensorlink::kDacCurrent);
    // This makes DAC 2 active by choosing its item with data 0x20. The bipolar choice for DAC 1
    // below then turns DAC 2's data into 0x40.
    choose(view()->dac2TypeBox(), 0x20);
    choose(view()->dac1TypeBox(), sensorlink::kDacVoltageBipolar);
    EXPECT_EQ(view()->dac2TypeBox()->currentText().toStdString(), "Voltage, Bipolar (+/- 10 VDC)");
    EXPECT_EQ(view()->dac2TypeBox()->currentData().toInt(), 0x40);
    EXPECT_EQ(view()->dac2TypeBox()->count(), 2) << "inactive and DAC 1's type only";
    EXPECT_TRUE(view()->applyButton()->isEnabled());
}

// The simulated sensor as it starts: the DAC calibration shows the hardware
// the sensor information shows, each DAC's points in that hardware's unit,
// and Apply writes over it.
TEST_F(DacCalibrationViewTest, TheSimulatedSensorShowsTheHardwareOfTheSensorInformationAndApplies) {
    openMainWindow();  // on the sensor information, read
    auto* info = static_cast<SensorInfoView*>(frame->view(0));
    // Output 1's hardware is read from row 0 and output 2's from row 2, both in column 1 of the
    // information view's output list.
    const auto hardwareShown = [info](int output) {
        return info->outputList()->item(output == 1 ? 0 : 2, 1)->text().toStdString();
    };
    const std::string output1 = hardwareShown(1), output2 = hardwareShown(2);
    ASSERT_EQ(output1, "Current (20mA)");
    openView();
    EXPECT_EQ(view()->dac1TypeBox()->currentText().toStdString(), output1);
    EXPECT_EQ(view()->dac2TypeBox()->currentText().toStdString(), output2);
    EXPECT_EQ(units(), std::vector<std::string>(4, "mA"));
    EXPECT_EQ(points(), (std::vector<std::string>{"4.000", "20.000", "4.000", "20.000"}));

    view()->pointEdit(1)->setText("20.012");
    click(V::kApplyButtonId);
    // rfind at position 0 is a prefix test on the status line.
    ASSERT_TRUE(waitFor([&] { return statusText().rfind("Apply complete: ", 0) == 0; })) << statusText();
    EXPECT_TRUE(answers->messageBoxTexts().empty()) << "no entry missing";
    // Apply writes all five fields, even though only one changed. S44 comes next, then every field
    // is read back.
    EXPECT_EQ(heard(*model), (std::vector<std::string>{"S1D", "S06", "S07", "S12", "S13", "S44", "G1D", "G06", "G07",
                                                       "G12", "G13"}));
    // "20.012" is stored as 20012, the entry times 1000.
    EXPECT_EQ(model->userSpaceField(0x07), 20012);
    EXPECT_EQ(model->userSpaceField(0x1D), 0x00224014) << "the hardware as it was";
}

TEST_F(DacCalibrationViewTest, ApplyWritesTheConfigurationAndThePointsStoresThemAndReadsThemBack) {
    // The word stored after Apply keeps the low 16 bits, 0xC0D4, of this one.
    model->setStoredField(0x1D, static_cast<int32_t>(0xAB22C0D4));
    openMainWindow();
    openView();
    choose(view()->dac2TypeBox(), sensorlink::kDac2Inactive);
    // An empty entry is refused before anything is written.
    view()->pointEdit(2)->clear();
    answers->answerMessageBox(platform::kIdOk);
    click(V::kApplyButtonId);
    EXPECT_EQ(answers->messageBoxTexts(), std::vector<std::string>{"An entry is required in all fields on the dialog!"});
    EXPECT_EQ(QApplication::focusWidget(), view()->pointEdit(2));
    EXPECT_TRUE(heard(*model).empty());

    view()->pointEdit(0)->setText("3.998");
    view()->pointEdit(1)->setText("10.000");
    view()->pointEdit(2)->setText("4");
    // Digits past the thousandths are dropped, not rounded: "19.9999" is stored as 19999, as the
    // table below expects, and "4" is stored as 4000.
    view()->pointEdit(3)->setText("19.9999");
    click(V::kApplyButtonId);
    ASSERT_TRUE(waitForStatus("Apply complete: 5 fields written and stored")) << statusText();
    EXPECT_EQ(heard(*model), (std::vector<std::string>{"S1D", "S06", "S07", "S12", "S13", "S44", "G1D", "G06", "G07",
                                                       "G12", "G13"}));
    const std::pair<uint8_t, int32_t> stored[] = {
        {0x1D, 0x0012C0D4}, {0x06, 3998}, {0x07, 10000}, {0x12, 4000}, {0x13, 19999}};
    for (const auto& [field, value] : stored) EXPECT_EQ(model->userSpaceField(field), value) << std::hex << int(field);
    EXPECT_EQ(frame->parametersWritten(), 1);
    EXPECT_FALSE(view()->applyButton()->isEnabled());
    EXPECT_FALSE(frame->isBusy());
}

// A refresh that fails part-way leaves the configuration word or points
// unread: Apply stays disabled even once the user has chosen and typed every
// entry, and writes nothing if it is reached at all.
TEST_F(DacCalibrationViewTest, NothingIsWrittenAfterARefreshThatFailedPartWay) {
    model->setStoredField(0x1D, 0x00124000);
    openMainWindow();
    // With automatic re-attempts off, the failed refresh is not followed by an establish that
    // would read everything again.
    command(kCmdToggleAutoReattempt);  // the failure stays on screen
    ASSERT_TRUE(waitFor([&] { return frame->autoReattempt() == 0; }));
    openView();
    const struct {
        uint8_t refused;
        const char* status;
    } cases[] = {{0x1D, "Error reading field $1D"}, {0x12, "Error reading field $12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        frame->statusPanel()->setText("");
        // A complete refresh followed by an edit first shows that Apply can be enabled. The
        // failing refresh must then be what disables it.
        command(kCmdRefresh);
        ASSERT_TRUE(waitForStatus(kComplete));
        view()->pointEdit(0)->setText("4.001");
        ASSERT_TRUE(view()->applyButton()->isEnabled()) << "an edit over a complete read";

        simulator::FaultSettings refuse;
        refuse.refusedFields = {c.refused};
        model->setFaults(refuse);
        frame->statusPanel()->setText("");
        command(kCmdRefresh);
        ASSERT_TRUE(waitForStatus(c.status));
        ASSERT_TRUE(waitFor([&] { return !frame->isBusy(); }));
        // Faults are cleared here, so any write the Apply did send would succeed and show up in
        // the heard frames.
        model->setFaults({});
        EXPECT_FALSE(view()->applyButton()->isEnabled());

        choose(view()->dac1TypeBox(), sensorlink::kDacCurrent);
        choose(view()->dac2TypeBox(), sensorlink::kDac2Inactive);
        for (int i = 0; i < 4; ++i) view()->pointEdit(i)->setText("4.000");
        EXPECT_FALSE(view()->applyButton()->isEnabled());
        model->clearFramesReceived();
        click(V::kApplyButtonId);
        // Apply is tried both by the button and by a direct call. Neither writes within the
        // half-second wait, and the stored word stays as it was.
        view()->applyChanges();
        QTest::qWait(500);
        EXPECT_TRUE(heard(*model).empty());
        EXPECT_EQ(model->userSpaceField(0x1D), 0x00124000);
        EXPECT_EQ(frame->parametersWritten(), 0);
    }
}

TEST_F(DacCalibrationViewTest, TheLimitButtonsDriveTheDacWithoutAStore) {
    openMainWindow();
    openView();
    const std::pair<int, int32_t> buttons[] = {
        {V::kDac1MinButtonId, 0x10000}, {V::kDac1MaxButtonId, 0x1FFFF},
        {V::kDac2MinButtonId, 0x20000}, {V::kDac2MaxButtonId, 0x2FFFF}};
    // Each button sends the single frame S48, with its own value as the sensor's last DAC setting.
    for (const auto& [id, value] : buttons) {
        model->clearFramesReceived();
        frame->statusPanel()->setText("");
        click(id);
        ASSERT_TRUE(waitForStatus(kComplete)) << id;
        EXPECT_EQ(heard(*model), std::vector<std::string>{"S48"}) << id;
        EXPECT_EQ(model->lastSetDac(), value) << id;
    }
    // Driving a DAC is neither a store nor a parameter write.
    EXPECT_EQ(model->eepromSaves(), 0);
    EXPECT_EQ(frame->parametersWritten(), 0);
}

TEST_F(DacCalibrationViewTest, TheManualSetupAsksThenWritesTheOutputsNeutralStateAndStoresIt) {
    openMainWindow();
    openView();
    answers->answerMessageBox(platform::kIdNo);
    click(V::kDac2ManualButtonId);
    // The No answer is checked before anything else, so no frame at all may follow it.
    EXPECT_TRUE(heard(*model).empty()) << "No writes nothing";

    answers->answerMessageBox([](const uikit::MessageBoxQuestion& q) {
        EXPECT_EQ(q.text.rfind("Setting up a manual DAC calibration will overwrite parameters", 0), 0u) << q.text;
        return int(platform::kIdYes);
    });
    click(V::kDac2ManualButtonId);
    ASSERT_TRUE(waitForStatus("Apply complete: 4 fields written and stored")) << statusText();
    // The manual setup writes four fields, then S44, then reads the same four back in order. Field
    // 0x15 is set to 65535 and the others to 0.
    EXPECT_EQ(heard(*model), (std::vector<std::string>{"S14", "S15", "S10", "S11", "S44", "G14", "G15", "G10", "G11"}));
    const std::pair<uint8_t, int32_t> stored[] = {{0x14, 0}, {0x15, 65535}, {0x10, 0}, {0x11, 0}};
    for (const auto& [field, value] : stored) EXPECT_EQ(model->userSpaceField(field), value) << std::hex << int(field);
    EXPECT_EQ(model->eepromSaves(), 1);
}

TEST_F(DacCalibrationViewTest, PointsTheSensorKeptAreNamedWithBothValuesAfterTheApply) {
    model->setStoredField(0x1D, 0x00124000);  // DAC 1 current, DAC 2 inactive
    openMainWindow();
    openView();
    // The sensor keeps its own value of 0x07, here 20000 (0x00004E20). The "19.5" written is
    // 19500, which is 0x00004C2C.
    keepFields({0x07});
    view()->pointEdit(1)->setText("19.5");
    click(V::kApplyButtonId);
    expectKeptFieldsNamed("After the store the sensor holds other values than those written in 1 of 5 fields: "
                          "field 0x07 (DAC Output At Max - Chan 1): written 0x00004C2C, sensor 0x00004E20");
    // Although the mismatch is in 0x07, the read-back goes on through 0x13.
    EXPECT_EQ(heard(*model).back(), "G13") << "every field written was read back";
    EXPECT_EQ(model->eepromSaves(), 1);
    // The entry is not replaced by the sensor's value, and Apply stays enabled so the same entry
    // can be sent again.
    EXPECT_EQ(view()->pointEdit(1)->text().toStdString(), "19.5") << "the entry stays for another try";
    EXPECT_TRUE(view()->applyButton()->isEnabled());
}

TEST_F(DacCalibrationViewTest, ARefusedWriteStopsTheManualSetupWithoutTheStore) {
    // Setting 0x08 to 1234 gives a stored value that differs from what the manual setup writes to
    // it.
    model->setStoredField(0x08, 1234);
    openMainWindow();
    command(kCmdToggleAutoReattempt);  // no re-establishing after the failure
    openView();
    simulator::FaultSettings refuse;
    refuse.refusedFields = {0x09};
    model->setFaults(refuse);
    answers->answerMessageBox(platform::kIdYes);
    click(V::kDac1ManualButtonId);
    ASSERT_TRUE(waitForStatus("Error writing field $09"));
    // The setup writes 0x08 and then stops at the refused 0x09, so no S44 follows.
    EXPECT_EQ(heard(*model), (std::vector<std::string>{"S08", "S09"}));
    // field is the sensor's working value and userSpaceField what it has stored. The write of 0
    // changed only the first.
    EXPECT_EQ(model->field(0x08), 0) << "written before the failure";
    EXPECT_EQ(model->userSpaceField(0x08), 1234) << "never stored";
    EXPECT_EQ(model->eepromSaves(), 0);
    EXPECT_EQ(frame->parametersWritten(), 0);
    EXPECT_FALSE(frame->isBusy());
}

// With the widest hardware type chosen for both DACs, every text shows
// whole and no control lies over another.
TEST_F(DacCalibrationViewTest, EveryTextShowsWholeAndNoControlCoversAnother) {
    model->setStoredField(0x1D, 0x00444000);  // both DACs voltage bipolar, the longest item
    openMainWindow();
    openView();
    ASSERT_EQ(view()->dac2TypeBox()->currentText().toStdString(), "Voltage, Bipolar (+/- 10 VDC)");
    // A drop-down list that fits itself to its items does so a moment later.
    ASSERT_TRUE(waitFor([&] {
        return view()->dac1TypeBox()->width() >= view()->dac1TypeBox()->sizeHint().width() &&
               view()->dac2TypeBox()->width() >= view()->dac2TypeBox()->sizeHint().width();
    }));
    std::vector<QWidget*> controls;
    // Only visible direct children are collected. Group boxes are left out because they contain
    // other controls and would always overlap them.
    for (QWidget* w : view()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible() && qobject_cast<QGroupBox*>(w) == nullptr) controls.push_back(w);
    // The lower bound keeps an empty or near-empty list from passing the checks trivially.
    ASSERT_GE(controls.size(), 20u);
    const auto named = [](const QWidget* w) {
        if (auto* label = qobject_cast<const QLabel*>(w)) return label->text().toStdString();
        if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text().toStdString();
        return std::string(w->metaObject()->className());
    };
    for (QWidget* w : controls) {
        // Only labels and buttons have their text width checked against their size hint.
        if (qobject_cast<QLabel*>(w) != nullptr || qobject_cast<QAbstractButton*>(w) != nullptr) {
            EXPECT_LE(w->sizeHint().width(), w->width()) << "cut short: " << named(w);
        }
        // Every ordered pair is compared, so each overlap is reported from both sides.
        for (QWidget* other : controls) {
            if (other == w) continue;
            EXPECT_FALSE(w->geometry().intersects(other->geometry())) << named(w) << " / " << named(other);
        }
    }
}

}  // namespace
}  // namespace fieldsetup::testing
