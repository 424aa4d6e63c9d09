// The output setup views on an in-process simulated sensor: what a refresh
// reads and shows, what the hardware and the function enable, and what the
// sensor hears after "Apply Changes" (the writes in order, the store and the
// read-back, nothing after a refused check, a stop at a refused write, the
// fields the sensor kept named).
#include "output_setup_view.h"

#include <QApplication>
#include <QLabel>

#include "field_setup_fixture.h"

namespace fieldsetup::testing {
namespace {

using sensorlink::SetupControl;

// Drives the output setup view as a user would, against the fixture's simulated sensor, and checks
// both the widgets and the request frames the sensor records. Each test opens the main window on
// one output's view and waits for the status panel to read "Communications Complete" once the view
// has been read. It then chooses list items and types entries through the helpers, with
// message-box answers queued before the action that raises them. Apply is pressed only after the
// sensor's frame record is emptied, so heard() lists just that apply's frames. text() returns a
// marker string for any widget that is neither a label nor an edit, so a wrong control id fails a
// comparison instead of crashing.
std::string text(QWidget* w) {
    if (auto* label = dynamic_cast<QLabel*>(w)) return label->text().toStdString();
    if (auto* line = dynamic_cast<QLineEdit*>(w)) return line->text().toStdString();
    return "<not a label or edit>";
}

// Entries in the view's check order: null, span, error high, error low,
// other error, output at null, output at span.
using Edits = std::array<const char*, sensorlink::kSetupEdits>;

// The helpers blank the status panel before each action so that waitForStatus sees only the text
// that action produces, not a "Communications Complete" left over from an earlier read.
class OutputSetupViewTest : public FieldSetupTest {
protected:
    // Casts without a runtime check, so it relies on the output's view being an OutputSetupView.
    OutputSetupView* view(int output) const { return static_cast<OutputSetupView*>(frame->view(output)); }

    // The main window with output `output`'s view shown and read.
    void openOutput(int output) {
        openMainWindow();
        // The window is made active and waited for, so the later focus checks through
        // QApplication::focusWidget run in an active window.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        showOutput(output);
    }
    void showOutput(int output) {
        frame->statusPanel()->setText("");
        // whenIdle defers the selection until the frame is idle, and the selection starts the read
        // that ends in the awaited status.
        frame->whenIdle([this, output] { frame->selectView(output); });
        ASSERT_TRUE(waitForStatus("Communications Complete"));
    }
    // A menu command that ends with the current view read again.
    void commandAndRead(int id) {
        frame->statusPanel()->setText("");
        command(id);
        ASSERT_TRUE(waitForStatus("Communications Complete"));
    }
    // What a user does: chooses in the lists, types into the edits.
    void choose(QComboBox* box, int data) {
        // Looks up by item data, not by text; ASSERT_GE stops the test if no item carries that
        // data.
        const int index = box->findData(data);
        ASSERT_GE(index, 0);
        box->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated in Qt, so the signal a real user's choice
        // sends is emitted by hand.
        emit box->activated(index);
    }
    void enter(int output, int function, int magnet, const Edits& edits) {
        choose(view(output)->functionBox(), function);
        choose(view(output)->magnetBox(), magnet);
        // Edits that the function or the hardware disables are skipped and keep the view's own
        // values; edits[i] goes to kEditsInCheckOrder[i], which is why Edits lists its entries in
        // check order.
        for (int i = 0; i < sensorlink::kSetupEdits; ++i) {
            QLineEdit* e = view(output)->edit(sensorlink::kEditsInCheckOrder[i]);
            if (e->isEnabled()) e->setText(edits[i]);
        }
    }
    // Presses Apply Changes with the sensor's record of frames emptied.
    void apply(int output) {
        model->clearFramesReceived();
        frame->statusPanel()->setText("");
        // A click on a disabled button does nothing, so this assertion makes a disabled Apply fail
        // the test at once instead of timing out later.
        ASSERT_TRUE(view(output)->applyButton()->isEnabled());
        view(output)->applyButton()->click();
    }
    std::string label(int output, int id) const { return text(view(output)->control(id)); }
    // The simulated sensor made one with two 0-10 V outputs.
    void useVoltageOutputs() {
        // The calibration pairs of both outputs (0x06/0x07 and 0x12/0x13) become 0 and 10000, so
        // both outputs show 0.000 to 10.000 volts.
        model->setStoredField(0x1D, 0x00334014);
        for (uint8_t field : {0x06, 0x12}) model->setStoredField(field, 0);
        for (uint8_t field : {0x07, 0x13}) model->setStoredField(field, 10000);
    }
};

TEST_F(OutputSetupViewTest, ARefreshReadsTheTwelveFieldsInOrderAndShowsThemInTheOutputsUnits) {
    openOutput(1);
    model->clearFramesReceived();
    // Output 1's refresh reads 0x1D first, then 0x0A, then its own block from 0x01 to 0x0B, with
    // the calibration fields 0x06 and 0x07 between 0x03 and 0x04.
    commandAndRead(kCmdRefresh);
    EXPECT_EQ(heard(*model), (std::vector<std::string>{"G1D", "G0A", "G01", "G02", "G03", "G06", "G07", "G04", "G05",
                                                       "G08", "G09", "G0B"}));
    // The simulated sensor's output 1: 4-20 mA over 0..1000 mm of magnet 1.
    OutputSetupView* v = view(1);
    EXPECT_EQ(v->functionBox()->currentText().toStdString(), "Position");
    EXPECT_EQ(v->magnetBox()->currentText().toStdString(), "Magnet 1");
    const std::vector<std::pair<SetupControl, std::string>> shown = {
        {SetupControl::Null, "0.000"},         {SetupControl::Span, "1000.000"},   {SetupControl::ErrorHigh, "20.000"},
        {SetupControl::ErrorLow, "4.000"},     {SetupControl::OtherError, "4.000"}, {SetupControl::OutputAtNull, "4.000"},
        {SetupControl::OutputAtSpan, "20.000"}};
    for (const auto& [control, value] : shown) EXPECT_EQ(text(v->edit(control)), value) << int(control);
    for (int id : {1022, 1025, 1028, 1032, 1035}) EXPECT_EQ(label(1, id), "mA") << id;
    EXPECT_EQ(label(1, OutputSetupView::kNullUnitId), "mm");
    EXPECT_EQ(label(1, OutputSetupView::kNullLabelId), "Null (Sepoint 1)");
    EXPECT_EQ(label(1, OutputSetupView::kOutputAtSpanLabelId), "Output at Span (Setpoint 2)");
    EXPECT_EQ(label(1, OutputSetupView::kErrorHighLabelId), "Output When Exceeding Span (Setpoint 2) Position");
    // The read fills every edit, but Apply stays disabled until the user changes one.
    EXPECT_FALSE(v->applyButton()->isEnabled()) << "nothing changed yet";
    v->edit(SetupControl::ErrorLow)->setText("4.5");
    EXPECT_TRUE(v->applyButton()->isEnabled()) << "a user's edit enables Apply";

    showOutput(2);  // 4-20 mA as well
    EXPECT_EQ(label(2, OutputSetupView::kOutputAtNullUnitId), "mA");
    EXPECT_EQ(text(view(2)->edit(SetupControl::OutputAtSpan)), "20.000");
    EXPECT_EQ(view(2)->magnetBox()->currentText().toStdString(), "Magnet 2");

    // Switching to inches re-reads the view: the span of 1000 mm divided by 25.4 mm per inch gives
    // 39.370.
    commandAndRead(kCmdInches);
    EXPECT_EQ(label(2, OutputSetupView::kSpanUnitId), "in");
    EXPECT_EQ(text(view(2)->edit(SetupControl::Span)), "39.370");
}

TEST_F(OutputSetupViewTest, TheHardwareAndTheFunctionEnableOrFixTheControls) {
    model->setStoredField(0x1D, 0x00134000);  // output 1 a voltage output, output 2 not fitted
    model->setStoredField(0x0A, 0x00010701);  // function 7: no such item
    openOutput(2);
    // Every one of these controls is disabled on an output with no hardware, including Apply and
    // the position button.
    for (int id : {OutputSetupView::kFunctionBoxId, OutputSetupView::kNullEditId, OutputSetupView::kApplyButtonId,
                   OutputSetupView::kSpanPositionButtonId})
        EXPECT_FALSE(view(2)->control(id)->isEnabled()) << "output 2 has no hardware: control " << id;

    showOutput(1);
    OutputSetupView* v = view(1);
    // A function value that matches no item leaves the box with no selection.
    EXPECT_EQ(v->functionBox()->currentIndex(), -1) << "function 7 selects nothing";
    EXPECT_EQ(label(1, OutputSetupView::kErrorLowUnitId), "volts");
    v->edit(SetupControl::Span)->setText("500");
    // The answer is queued before the click because the message box appears during the click.
    answers->answerMessageBox(platform::kIdOk);
    v->applyButton()->click();
    // The span is filled but the function box has no selection, so the check refuses and moves
    // focus to the function box.
    EXPECT_EQ(QApplication::focusWidget(), v->functionBox());
    EXPECT_EQ(answers->messageBoxTexts(), std::vector<std::string>{"An entry is required in all fields on the dialog!"});

    struct Case {
        int function;
        const char* span;
        const char* null;     // the null edit afterwards
        bool nullEnabled, positionButtons;
        const char *nullLabel, *spanLabel, *unit;
    };
    // With direction, null follows span negated (250.5 gives -250.500) and is disabled; without
    // direction, null is fixed at 0.000; position and inactive both enable null, but only position
    // enables the magnet position buttons.
    const Case cases[] = {
        {sensorlink::kVelocityWithDirection, "250.5", "-250.500", false, false, "Maximum Velocity Towards Head",
         "Maximum Velocity Towards Tip", "mm/s"},
        {sensorlink::kVelocityWithoutDirection, "300", "0.000", false, false, "Rest Velocity", "Maximum Velocity",
         "mm/s"},
        {sensorlink::kPosition, "400", "0.000", true, true, "Null (Sepoint 1)", "Span (Setpoint 2)", "mm"},
        {sensorlink::kInactive, "400", "0.000", true, false, "Null (Sepoint 1)", "Span (Setpoint 2)", "mm"},
    };
    for (const auto& c : cases) {
        choose(v->functionBox(), c.function);
        v->edit(SetupControl::Span)->setText(c.span);  // typed after the choice: only "with direction" follows it
        EXPECT_EQ(text(v->edit(SetupControl::Null)), c.null) << c.function;
        EXPECT_EQ(v->edit(SetupControl::Null)->isEnabled(), c.nullEnabled) << c.function;
        EXPECT_EQ(v->control(OutputSetupView::kNullPositionButtonId)->isEnabled(), c.positionButtons) << c.function;
        EXPECT_EQ(v->control(OutputSetupView::kSpanPositionButtonId)->isEnabled(), c.positionButtons) << c.function;
        EXPECT_EQ(label(1, OutputSetupView::kNullLabelId), c.nullLabel) << c.function;
        EXPECT_EQ(label(1, OutputSetupView::kSpanLabelId), c.spanLabel) << c.function;
        EXPECT_EQ(label(1, OutputSetupView::kSpanUnitId), c.unit) << c.function;
    }
}

TEST_F(OutputSetupViewTest, ApplyWritesTheFieldsInOrderStoresThemAndReadsThemBack) {
    useVoltageOutputs();
    openOutput(2);
    // 5 V for Other Error lies inside the 0 to 10 V range, so the check asks, and Yes lets the
    // apply go on.
    answers->answerMessageBox([](const uikit::MessageBoxQuestion& q) {
        EXPECT_EQ(q.text,
                  "The output entered for the Other Error parameter (5.000 volts) is within the specified measuring "
                  "range of 0.000 volts to 10.000 volts. Are you sure this is the configuration you intended?");
        return int(platform::kIdYes);
    });
    enter(2, sensorlink::kPosition, 2, {"50.000", "500.000", "10", "0", "5", "0.000", "10.000"});
    apply(2);
    ASSERT_TRUE(waitForStatus("Apply complete: 9 fields written and stored")) << statusText();
    // The nine writes come first, then the single S44 store, then the same nine fields are read
    // back in the order they were written.
    EXPECT_EQ(heard(*model), (std::vector<std::string>{"S16", "S0D", "S0E", "S0F", "S10", "S11", "S14", "S15", "S17",
                                                       "S44", "G16", "G0D", "G0E", "G0F", "G10", "G11", "G14", "G15",
                                                       "G17"}));
    // 10 typed over the 10.000 shown for 0xFFFF (9.99985 V) changes nothing:
    // the error output high keeps the value read.
    const std::pair<uint8_t, int32_t> stored[] = {{0x16, 0x00020102}, {0x0D, 50000}, {0x0E, 500000}, {0x0F, 9544},
                                                  {0x10, 0},          {0x11, 65536}, {0x14, 0},      {0x15, 65535},
                                                  {0x17, 32768}};
    for (const auto& [field, value] : stored) EXPECT_EQ(model->userSpaceField(field), value) << std::hex << int(field);
    // Counts completed applies; this one apply raises it to 1, and Apply is disabled again
    // afterwards.
    EXPECT_EQ(frame->parametersWritten(), 1);
    EXPECT_FALSE(view(2)->applyButton()->isEnabled());
    EXPECT_FALSE(frame->isBusy());
}

TEST_F(OutputSetupViewTest, OutputOneMirrorsItsSetpointsToAnOutputTwoWithoutHardware) {
    model->setStoredField(0x1D, 0x00124000);  // output 1 current, output 2 not fitted
    openOutput(1);
    enter(1, sensorlink::kPosition, 1, {"100", "600", "20", "4", "3.9", "4", "20"});
    answers->answerMessageBox(platform::kIdOk);  // 3.9 mA lies below the range
    apply(1);
    // 3.9 mA lies below the 4.000 mA end of the range, so the range check refuses before any
    // question is asked.
    EXPECT_EQ(answers->messageBoxTexts().back(), "All output values must be between 4.000 mA and 20.000 mA.");
    EXPECT_EQ(QApplication::focusWidget(), view(1)->edit(SetupControl::OtherError));
    // Focus moves to the refused edit and its whole text is selected, ready to be typed over.
    EXPECT_EQ(view(1)->edit(SetupControl::OtherError)->selectedText().toStdString(), "3.9");
    view(1)->edit(SetupControl::OtherError)->setText("20");
    answers->answerMessageBox(platform::kIdYes);  // 20 mA lies within 4..20 mA: asked
    apply(1);
    ASSERT_TRUE(waitForStatus("Apply complete: 11 fields written and stored")) << statusText();
    // Output 1 writes its block from 0x0A to 0x0B and also 0x0D and 0x0E, which hold output 2's
    // null and span in the voltage test; they receive output 1's setpoints, 100 mm as 100000 and
    // 600 mm as 600000.
    EXPECT_EQ(heard(*model), (std::vector<std::string>{"S0A", "S01", "S02", "S03", "S04", "S05", "S08", "S09", "S0B",
                                                       "S0D", "S0E", "S44", "G0A", "G01", "G02", "G03", "G04", "G05",
                                                       "G08", "G09", "G0B", "G0D", "G0E"}));
    EXPECT_EQ(model->userSpaceField(0x0D), 100000);
    EXPECT_EQ(model->userSpaceField(0x0E), 600000);
}

TEST_F(OutputSetupViewTest, RefusedChecksAndAnsweredNoWriteNothing) {
    // With C0 equal to C1, output 2 counts as uncalibrated, and its apply is refused.
    model->setStoredField(0x12, 7000);  // output 2 never calibrated: C0 = C1
    model->setStoredField(0x13, 7000);
    openOutput(1);
    frame->activateWindow();
    // The three answers are queued in the order the three boxes appear: the span refusal, the
    // magnet question, and the calibration refusal.
    answers->answerMessageBox(platform::kIdOk);
    answers->answerMessageBox(platform::kIdNo);   // magnet 2 for output 1?
    answers->answerMessageBox(platform::kIdOk);
    model->clearFramesReceived();
    // A span of 74.9 minus a null of 50 leaves 24.9 mm, below the 25.0 mm minimum, so the check
    // refuses and focus moves to Span.
    enter(1, sensorlink::kPosition, 1, {"50", "74.9", "20", "4", "20", "4", "20"});
    view(1)->applyButton()->click();
    EXPECT_EQ(QApplication::focusWidget(), view(1)->edit(SetupControl::Span));
    // 75 minus 50 is exactly 25, so the span passes; magnet 2 for output 1 then raises the
    // question, which is answered No.
    enter(1, sensorlink::kPosition, 2, {"50", "75", "20", "4", "20.000", "4", "19"});
    view(1)->applyButton()->click();
    EXPECT_EQ(QApplication::focusWidget(), view(1)->magnetBox());
    EXPECT_EQ(view(1)->magnetBox()->currentData().toInt(), 2) << "the answer No keeps the entries";

    showOutput(2);
    enter(2, sensorlink::kPosition, 2, {"50", "500", "7", "7", "7", "7", "7"});
    view(2)->applyButton()->click();
    // The calibration check refuses at the Output at Null edit, and focus moves there.
    EXPECT_EQ(QApplication::focusWidget(), view(2)->edit(SetupControl::OutputAtNull));
    const std::vector<std::string> texts = answers->messageBoxTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "The minimum difference between the null and span positions must be 25.0 mm.");
    EXPECT_EQ(texts[1], "Magnet 2 is selected as the source for output 1. Are you sure this is the configuration you "
                        "intended to select?");
    EXPECT_NE(texts[2].find("Output 2 is not calibrated"), std::string::npos) << texts[2];
    EXPECT_NE(texts[2].find("DAC Calibration"), std::string::npos) << texts[2];
    // The refresh of output 2 is all the sensor heard: Gets, no Set.
    for (const auto& request : heard(*model)) EXPECT_EQ(request[0], 'G') << request;
}

TEST_F(OutputSetupViewTest, ARefusedWriteStopsTheSequenceThereWithoutTheSave) {
    useVoltageOutputs();
    openOutput(2);
    // With automatic reattempts off, the failed write ends the sequence and is not retried.
    command(kCmdToggleAutoReattempt);  // no re-establishing after the failure
    simulator::FaultSettings refuse;
    // The sensor refuses writes to 0x10, which is the fourth field in the write order.
    refuse.refusedFields = {0x10};
    model->setFaults(refuse);
    enter(2, sensorlink::kPosition, 2, {"50", "500", "10", "0", "10", "0", "9"});
    apply(2);
    ASSERT_TRUE(waitForStatus("Error writing field $10"));
    // Writing stops at the refused field: nothing after 0x10 is sent, and neither is the S44
    // store.
    EXPECT_EQ(heard(*model), (std::vector<std::string>{"S16", "S0D", "S0E", "S0F", "S10"}));
    // field() holds the working value that was written; userSpaceField() changes only through the
    // store, which never came.
    EXPECT_EQ(model->field(0x0D), 50000) << "written before the failure";
    EXPECT_EQ(model->userSpaceField(0x0D), 0) << "never stored: no save";
    EXPECT_EQ(model->eepromSaves(), 0);
    EXPECT_EQ(frame->parametersWritten(), 0);
    EXPECT_FALSE(frame->isBusy());
    // The status panel blinks to show the error.
    EXPECT_TRUE(frame->statusPanel()->isBlinking());
}

TEST_F(OutputSetupViewTest, FieldsTheSensorKeptAreNamedWithBothValuesAndTheEntriesStay) {
    useVoltageOutputs();
    openOutput(2);  // 0-10 V over 0 to 1000 mm
    // The sensor keeps its own values for these fields; 0x1A is not written by this apply, so only
    // 0x0D and 0x0E are named.
    keepFields({0x0D, 0x0E, 0x1A});
    answers->answerMessageBox(platform::kIdYes);  // the other error lies within the range
    enter(2, sensorlink::kPosition, 2, {"50.000", "500.000", "10", "0", "5", "0.000", "10.000"});
    apply(2);
    // The written values 0xC350 and 0x7A120 are 50000 and 500000; the kept 0xF4240 is 1000000, the
    // sensor's 1000 mm span.
    expectKeptFieldsNamed("After the store the sensor holds other values than those written in 2 of 9 fields: "
                          "field 0x0D (Start Pos - Chan 2): written 0x0000C350, sensor 0x00000000; "
                          "field 0x0E (End Pos - Chan 2): written 0x0007A120, sensor 0x000F4240");
    const std::vector<std::string> frames = heard(*model);
    ASSERT_EQ(frames.size(), 19u);
    // The store still took place between the nine writes and the read-back.
    EXPECT_EQ(frames[9], "S44");
    EXPECT_EQ(std::vector<std::string>(frames.begin() + 10, frames.end()),
              (std::vector<std::string>{"G16", "G0D", "G0E", "G0F", "G10", "G11", "G14", "G15", "G17"}));
    EXPECT_EQ(frame->parametersWritten(), 1) << "the store was made";
    EXPECT_EQ(text(view(2)->edit(SetupControl::Null)), "50.000") << "the entries stay for another try";
    EXPECT_TRUE(view(2)->applyButton()->isEnabled());
    EXPECT_EQ(frame->currentView(), 2) << "no reconnection: the sensor answered every request";
}

// A refresh that fails part-way leaves edits blank and the output's
// calibration unread: Apply stays disabled even once the user has filled
// every edit, and writes nothing if it is reached at all.
TEST_F(OutputSetupViewTest, NothingIsWrittenAfterARefreshThatFailedPartWay) {
    openOutput(1);
    command(kCmdToggleAutoReattempt);  // the failure stays on screen
    // Waits until automatic reattempts are actually off, so the failure stays on screen.
    ASSERT_TRUE(waitFor([&] { return frame->autoReattempt() == 0; }));
    view(1)->edit(SetupControl::ErrorLow)->setText("4.5");
    ASSERT_TRUE(view(1)->applyButton()->isEnabled()) << "an edit over a complete read";

    simulator::FaultSettings refuse;
    refuse.refusedFields = {0x07};  // C1 of output 1
    model->setFaults(refuse);
    frame->statusPanel()->setText("");
    command(kCmdRefresh);
    ASSERT_TRUE(waitForStatus("Error reading field $07"));
    ASSERT_TRUE(waitFor([&] { return !frame->isBusy(); }));
    model->setFaults({});
    // Span was read before the refused 0x07, while Output at Null depends on the calibration that
    // was never read and stays blank.
    EXPECT_EQ(text(view(1)->edit(SetupControl::Span)), "1000.000") << "read before the failure";
    EXPECT_EQ(text(view(1)->edit(SetupControl::OutputAtNull)), "");
    EXPECT_FALSE(view(1)->applyButton()->isEnabled());

    enter(1, sensorlink::kPosition, 1, {"0", "1000", "20", "4", "4", "4", "20"});
    EXPECT_FALSE(view(1)->applyButton()->isEnabled());
    model->clearFramesReceived();
    view(1)->applyButton()->click();
    // Calling applyChanges directly goes past the disabled button and still sends nothing.
    view(1)->applyChanges();
    // The wait gives any queued communication time to reach the sensor before the frame record is
    // checked.
    QTest::qWait(500);
    EXPECT_TRUE(heard(*model).empty());
    EXPECT_EQ(frame->parametersWritten(), 0);
    EXPECT_TRUE(answers->messageBoxTexts().empty()) << "not even checked";

    // A full refresh makes the read complete again, and Apply returns to its usual rule of needing
    // an edit.
    commandAndRead(kCmdRefresh);
    EXPECT_FALSE(view(1)->applyButton()->isEnabled());
    view(1)->edit(SetupControl::ErrorLow)->setText("4.5");
    EXPECT_TRUE(view(1)->applyButton()->isEnabled());
}

TEST_F(OutputSetupViewTest, GetMagnetPositionFillsTheSetpointInTheLengthUnit) {
    // Magnet position 123456 is shown in millimetres with three decimals as 123.456.
    model->setMagnetPosition(1, 123456);
    openOutput(1);
    frame->statusPanel()->setText("");
    view(1)->control(OutputSetupView::kNullPositionButtonId)->setFocus();
    static_cast<QPushButton*>(view(1)->control(OutputSetupView::kNullPositionButtonId))->click();
    ASSERT_TRUE(waitForStatus("Communications Complete"));
    EXPECT_EQ(text(view(1)->edit(SetupControl::Null)), "123.456");
    // A position filled from the sensor counts as an edit and enables Apply.
    EXPECT_TRUE(view(1)->applyButton()->isEnabled());

    commandAndRead(kCmdInches);
    // The span button reads the magnet chosen in the magnet box, here magnet 2.
    choose(view(1)->magnetBox(), 2);
    model->setMagnetPosition(2, 254000);
    frame->statusPanel()->setText("");
    static_cast<QPushButton*>(view(1)->control(OutputSetupView::kSpanPositionButtonId))->click();
    ASSERT_TRUE(waitForStatus("Communications Complete"));
    // 254000 gives 254 mm, and 254 mm divided by 25.4 gives 10.000 inches.
    EXPECT_EQ(text(view(1)->edit(SetupControl::Span)), "10.000");
}

}  // namespace
}  // namespace fieldsetup::testing
