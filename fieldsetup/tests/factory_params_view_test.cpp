// The factory parameters view: the rows it reads, its in-place editors and
// what "Apply Changes" sends to the sensor.
#include "factory_params_view.h"

#include <QApplication>

#include "field_setup_fixture.h"

namespace fieldsetup::testing {
namespace {

constexpr int kFactoryParamsView = 5;

class FactoryParamsViewTest : public FieldSetupTest {
protected:
    // The main window with the factory parameters read from the sensor.
    void openView() {
        openMainWindow();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        frame->statusPanel()->setText("");
        frame->selectView(kFactoryParamsView);
        ASSERT_TRUE(waitForStatus("Communications Complete"));
        ASSERT_TRUE(waitFor([&] { return !frame->isBusy(); }));
    }
    FactoryParamsView* view() const { return static_cast<FactoryParamsView*>(frame->view(kFactoryParamsView)); }
    QTableWidget* list() const { return view()->list(); }
    std::string cell(int row, int column = FactoryParamsView::kValueColumn) const {
        return list()->item(row, column)->text().toStdString();
    }
    void click(int row, int column) {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualRect(list()->model()->index(row, column)).center());
    }
    // Opens the edit box of `row`, types `text` over the selected value and
    // presses Enter.
    void type(int row, const char* text) {
        click(row, FactoryParamsView::kValueColumn);
        QWidget* box = view()->editor();
        ASSERT_NE(dynamic_cast<uikit::InCellEditBox*>(box), nullptr) << row;
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Opens the edit box of `row`, erases the selected value and presses Enter.
    void erase(int row) {
        click(row, FactoryParamsView::kValueColumn);
        QWidget* box = view()->editor();
        ASSERT_NE(dynamic_cast<uikit::InCellEditBox*>(box), nullptr) << row;
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Opens the drop-down list of `row`, selects the item `index` and presses Enter.
    void choose(int row, int index) {
        click(row, FactoryParamsView::kValueColumn);
        auto* dropDown = dynamic_cast<uikit::InCellDropDown*>(view()->editor());
        ASSERT_NE(dropDown, nullptr) << row;
        dropDown->setCurrentIndex(index);
        QTest::keyClick(dropDown, Qt::Key_Return);
    }
    void apply() {
        frame->statusPanel()->setText("");
        model->clearFramesReceived();
        QTest::mouseClick(view()->applyButton(), Qt::LeftButton);
    }
};

TEST_F(FactoryParamsViewTest, TheRowsShowTheSensorsFactoryParameters) {
    openView();
    ASSERT_EQ(list()->rowCount(), 8);
    EXPECT_EQ(list()->horizontalHeaderItem(1)->text().toStdString(), "Value");
    const struct {
        const char* label;
        const char* value;
        const char* unit;
    } rows[] = {
        {"Serial Number", "123456", ""},
        {"Length", "1000.000", "mm"},
        {"Cycle Time", "07D0", "hexadecimal"},
        {"Gradient", "8.97527 (2830.00)", "uS/in (m/s)"},
        {"Offset", "0.000", "mm"},
        {"Charge Pump Stages", "1 Stage", ""},
        {"VWindow", "20", ""},
        {"Filter", "0", ""},
    };
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(cell(r, 0), rows[r].label) << r;
        EXPECT_EQ(cell(r), rows[r].value) << r;
        EXPECT_EQ(cell(r, 2), rows[r].unit) << r;
    }
    EXPECT_FALSE(view()->applyButton()->isEnabled()) << "nothing to apply after a complete read";
    EXPECT_EQ(view()->applyButton()->text().toStdString(), "Apply Changes");
}

TEST_F(FactoryParamsViewTest, ApplyChangesWritesTheSixFieldsInOrderThenSavesAndReadsThemBack) {
    openView();
    const int savesBefore = model->eepromSaves();
    type(0, "4711");
    type(1, "1250.5");
    choose(2, 2);  // 1F40 (8000): VWindow follows with 5
    type(3, "9.0");
    type(4, "2.5");
    choose(5, 1);  // 3 stages
    choose(7, 2);  // filter 4
    EXPECT_EQ(cell(6), "5");
    EXPECT_TRUE(view()->applyButton()->isEnabled());
    apply();
    ASSERT_TRUE(waitForStatus("Apply complete: 6 fields written and stored")) << statusText();
    EXPECT_EQ(heard(*model), (std::vector<std::string>{"S19", "S1A", "S1C", "S1B", "S1E", "S1D", "S44", "G19", "G1A",
                                                       "G1C", "G1B", "G1E", "G1D"}));
    const struct {
        uint8_t field;
        int32_t stored;
    } stored[] = {{0x19, 4711}, {0x1A, 1250}, {0x1C, 8000}, {0x1B, 282222}, {0x1E, 2500},
                  // hardware types kept, charge pump 0x80, filter 0x80, VWindow 5
                  {0x1D, 0x00228085}};
    for (const auto& s : stored) EXPECT_EQ(model->userSpaceField(s.field), s.stored) << std::hex << int(s.field);
    EXPECT_EQ(model->eepromSaves(), savesBefore + 1);
    EXPECT_EQ(frame->parametersWritten(), 1);
    EXPECT_FALSE(view()->applyButton()->isEnabled());
}

// The sensor's supply is switched off and on after the view was read: it
// answers nothing until brought online. The Apply finds its first write
// unheard, brings the sensor online, and then writes and stores all.
TEST_F(FactoryParamsViewTest, AnApplyAfterAPowerCycleBringsTheSensorOnlineBeforeItWrites) {
    openView();
    type(0, "4711");
    model->setRts(true);
    model->setRts(false);
    model->clearFramesReceived();
    apply();
    ASSERT_TRUE(waitForStatus("Apply complete: 6 fields written and stored", 20000)) << statusText();
    EXPECT_EQ(heard(*model), (std::vector<std::string>{"S19", "B", "S41", "S19", "S1A", "S1C", "S1B", "S1E", "S1D", "S44",
                                                       "G19", "G1A", "G1C", "G1B", "G1E", "G1D"}));
    EXPECT_EQ(model->userSpaceField(0x19), 4711);
    EXPECT_EQ(frame->statusPanel()->ledState(), 1);
}

TEST_F(FactoryParamsViewTest, ValuesAppliedUnchangedInInchesComeBackAsThePartsOfTheirFields) {
    model->setStoredField(0x1D, 0x0000C0D4);  // as found after the power cycle of bringing it online
    openView();
    frame->statusPanel()->setText("");
    command(kCmdInches);
    ASSERT_TRUE(waitForStatus("Communications Complete"));
    EXPECT_EQ(cell(1), "39.370");
    EXPECT_EQ(cell(1, 2), "in");
    EXPECT_EQ(cell(5), "6 Stages");
    EXPECT_EQ(cell(6), "20");
    EXPECT_EQ(cell(7), "8");
    choose(5, 2);  // the charge pump's own value, which enables Apply
    apply();
    ASSERT_TRUE(waitForStatus("Apply complete: 6 fields written and stored")) << statusText();
    EXPECT_EQ(model->field(0x1A), 1000) << "39.370 in shows 1000 mm rounded: the value read goes back";
    EXPECT_EQ(model->field(0x1D), 0x0000C0D4);
    EXPECT_EQ(model->field(0x19), 123456);
    EXPECT_EQ(model->field(0x1B), 283000);
}

TEST_F(FactoryParamsViewTest, AFieldTheSensorKeptIsNamedWithBothValuesAfterTheApply) {
    openView();
    keepFields({0x0D, 0x0E, 0x1A});
    type(1, "1250.5");
    apply();
    expectKeptFieldsNamed("After the store the sensor holds other values than those written in 1 of 6 fields: "
                          "field 0x1A (Measuring Length): written 0x000004E2, sensor 0x000003E8");
    EXPECT_EQ(heard(*model).back(), "G1D") << "every field written was read back";
    EXPECT_EQ(model->eepromSaves(), 1);
    EXPECT_EQ(cell(1), "1250.5") << "the entry stays for another try";
    EXPECT_TRUE(view()->applyButton()->isEnabled());
}

TEST_F(FactoryParamsViewTest, ARefusedWriteStopsTheSequenceAndNothingIsSaved) {
    openView();
    command(kCmdToggleAutoReattempt);  // no re-establishing after the failure
    const int savesBefore = model->eepromSaves();
    simulator::FaultSettings refuse;
    refuse.refusedFields = {0x1C};
    model->setFaults(refuse);
    type(0, "4711");
    apply();
    ASSERT_TRUE(waitForStatus("Error writing field $1C"));
    EXPECT_EQ(heard(*model), (std::vector<std::string>{"S19", "S1A", "S1C"}));
    EXPECT_EQ(model->field(0x19), 4711) << "a field written before the failure keeps its value";
    EXPECT_EQ(model->userSpaceField(0x19), 123456) << "but is not stored";
    EXPECT_EQ(model->eepromSaves(), savesBefore);
    EXPECT_EQ(frame->parametersWritten(), 0);
    EXPECT_FALSE(frame->isBusy());
}

TEST_F(FactoryParamsViewTest, EditorsLieOverTheClickedCellAndEndAsUsersExpect) {
    openView();
    model->clearFramesReceived();
    const QRect cellRect = list()->visualRect(list()->model()->index(0, FactoryParamsView::kValueColumn));

    // An edit box over the cell, holding its text wholly selected.
    click(0, FactoryParamsView::kValueColumn);
    auto* box = dynamic_cast<uikit::InCellEditBox*>(view()->editor());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), list()->viewport());
    EXPECT_EQ(box->geometry(), cellRect);
    EXPECT_EQ(box->selectedText().toStdString(), "123456");
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(view()->editedRow(), 0);

    // Enter keeps the entry and presses no default button; Escape drops it
    // and leaves the view open.
    QTest::keyClicks(box, "4711");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(view()->editor(), nullptr);
    EXPECT_EQ(cell(0), "4711");
    EXPECT_TRUE(view()->applyButton()->isEnabled());
    click(0, FactoryParamsView::kValueColumn);
    QTest::keyClicks(view()->editor(), "999");
    QTest::keyClick(view()->editor(), Qt::Key_Escape);
    EXPECT_EQ(view()->editor(), nullptr);
    EXPECT_EQ(cell(0), "4711");
    EXPECT_TRUE(view()->isVisible());

    // Losing the focus keeps the entry.
    click(0, FactoryParamsView::kValueColumn);
    QTest::keyClicks(view()->editor(), "555");
    frame->refreshButton()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(view()->editor(), nullptr);
    EXPECT_EQ(cell(0), "555");

    // A click on another column of a row ends the edit and opens nothing.
    click(1, FactoryParamsView::kValueColumn);
    QTest::keyClicks(view()->editor(), "77");
    click(2, FactoryParamsView::kUnitColumn);
    EXPECT_EQ(view()->editor(), nullptr);
    EXPECT_EQ(cell(1), "77");
    click(2, FactoryParamsView::kItemColumn);
    EXPECT_EQ(view()->editor(), nullptr);

    // A drop-down list over the cell, with the row's value selected.
    click(7, FactoryParamsView::kValueColumn);
    auto* dropDown = dynamic_cast<uikit::InCellDropDown*>(view()->editor());
    ASSERT_NE(dropDown, nullptr);
    EXPECT_EQ(dropDown->geometry(), list()->visualRect(list()->model()->index(7, FactoryParamsView::kValueColumn)));
    EXPECT_EQ(dropDown->count(), 4);
    EXPECT_EQ(dropDown->currentText().toStdString(), "0");
    // Its own open list takes the focus without ending the edit.
    dropDown->showPopup();
    ASSERT_TRUE(waitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
    EXPECT_EQ(view()->editor(), dropDown);
    dropDown->hidePopup();
    ASSERT_TRUE(waitFor([&] { return QApplication::activePopupWidget() == nullptr; }));
    ASSERT_EQ(view()->editor(), dropDown);
    QTest::keyClick(dropDown, Qt::Key_Down);
    QTest::keyClick(dropDown, Qt::Key_Escape);
    EXPECT_EQ(cell(7), "0");
    click(7, FactoryParamsView::kValueColumn);
    QTest::keyClick(view()->editor(), Qt::Key_Down);
    QTest::keyClick(view()->editor(), Qt::Key_Enter);
    EXPECT_EQ(cell(7), "2");

    EXPECT_TRUE(heard(*model).empty()) << "editing sends nothing to the sensor";
}

// Values that the last refresh did not read in full are blank, or not the
// sensor's: Apply stays disabled over them, whatever the user edits, and
// writes nothing if it is reached at all. Once a refresh reads every value,
// an edit enables Apply again.
TEST_F(FactoryParamsViewTest, NothingIsWrittenOverValuesTheLastRefreshDidNotReadInFull) {
    openView();
    command(kCmdToggleAutoReattempt);  // the failure stays on screen
    ASSERT_TRUE(waitFor([&] { return frame->autoReattempt() == 0; }));
    const int savesBefore = model->eepromSaves();
    simulator::FaultSettings silent;
    silent.silent = true;
    simulator::FaultSettings configurationRefused;
    configurationRefused.refusedFields = {0x1D};
    const struct {
        const char* name;
        const simulator::FaultSettings& faults;
        const char* status;
        int firstBlankRow;  // the rows before it were read
    } cases[] = {
        {"a silent sensor", silent, "Error reading field $19", 0},
        {"the configuration word refused", configurationRefused, "Error reading field $1D", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame->statusPanel()->setText("");
        command(kCmdRefresh);
        ASSERT_TRUE(waitForStatus("Communications Complete"));
        type(6, "5");
        ASSERT_TRUE(view()->applyButton()->isEnabled()) << "an edit over a complete read";

        model->setFaults(c.faults);
        frame->statusPanel()->setText("");
        command(kCmdRefresh);
        ASSERT_TRUE(waitForStatus(c.status));
        ASSERT_TRUE(waitFor([&] { return !frame->isBusy(); }));
        model->setFaults({});
        for (int r = 0; r < 8; ++r) EXPECT_EQ(cell(r).empty(), r >= c.firstBlankRow) << "row " << r;
        EXPECT_FALSE(view()->applyButton()->isEnabled());

        // Filling in every blank cell makes no complete read of them.
        for (int r : {0, 1, 3, 4, 6})
            if (cell(r).empty()) type(r, "10");
        for (int r : {2, 5, 7})
            if (cell(r).empty()) choose(r, 0);
        EXPECT_FALSE(view()->applyButton()->isEnabled());
        apply();
        view()->applyChanges();
        QTest::qWait(500);
        EXPECT_TRUE(heard(*model).empty());
        EXPECT_EQ(model->userSpaceField(0x19), 123456);
        EXPECT_EQ(model->userSpaceField(0x1A), 1000);
        EXPECT_EQ(model->eepromSaves(), savesBefore);
        EXPECT_EQ(frame->parametersWritten(), 0);
        EXPECT_EQ(statusText(), "");
    }

    frame->statusPanel()->setText("");
    command(kCmdRefresh);
    ASSERT_TRUE(waitForStatus("Communications Complete"));
    EXPECT_FALSE(view()->applyButton()->isEnabled());
    type(0, "4711");
    EXPECT_TRUE(view()->applyButton()->isEnabled());
    apply();
    ASSERT_TRUE(waitForStatus("Apply complete: 6 fields written and stored")) << statusText();
    EXPECT_EQ(model->userSpaceField(0x19), 4711);
}

// The values of a sensor whose line was lost are not the present sensor's:
// the view is blank, and Apply writes nothing until it is read again.
TEST_F(FactoryParamsViewTest, AfterALostLineNothingIsWrittenUntilTheViewIsReadAgain) {
    openView();
    type(0, "4711");
    ASSERT_TRUE(view()->applyButton()->isEnabled());
    frame->statusPanel()->setText("");
    frame->selectView(0);  // the view keeps its entries when it is left
    ASSERT_TRUE(waitForStatus("Communications Complete"));
    ASSERT_TRUE(waitFor([&] { return !frame->isBusy() && !frame->isHoldingBack(); }));
    ASSERT_TRUE(view()->applyButton()->isEnabled());
    line.disconnect();
    command(kCmdRefresh);  // the device finds the line gone at its next request
    ASSERT_TRUE(waitForStatus("Lost communication with COM21, trying to reconnect..."));
    EXPECT_EQ(cell(0), "");
    EXPECT_FALSE(view()->applyButton()->isEnabled());
    line.reconnect();
    ASSERT_TRUE(waitForStatus("Communications Complete"));
    ASSERT_TRUE(waitFor([&] { return !frame->isBusy() && !frame->isHoldingBack(); }));
    EXPECT_FALSE(view()->applyButton()->isEnabled());
    model->clearFramesReceived();
    view()->applyChanges();
    QTest::qWait(300);
    EXPECT_TRUE(heard(*model).empty());
    EXPECT_EQ(model->userSpaceField(0x19), 123456);

    frame->statusPanel()->setText("");
    frame->selectView(kFactoryParamsView);
    ASSERT_TRUE(waitForStatus("Communications Complete"));
    EXPECT_EQ(cell(0), "123456");
    type(0, "4711");
    EXPECT_TRUE(view()->applyButton()->isEnabled());
}

// A cell an edit left empty holds no value: Apply is disabled until it holds
// one again, and reached anyway it asks for the entry and writes nothing.
TEST_F(FactoryParamsViewTest, ACellLeftEmptyIsNeverWritten) {
    openView();
    const struct {
        int row;
        const char* retyped;  // the value read, typed again
    } cases[] = {{0, "123456"}, {1, "1000"}, {3, "2830"}, {4, "0"}, {6, "20"}};
    for (const auto& c : cases) {
        const int row = c.row;
        SCOPED_TRACE(row);
        choose(5, 0);  // an edit that keeps the value read
        ASSERT_TRUE(view()->applyButton()->isEnabled());
        erase(row);
        EXPECT_EQ(cell(row), "");
        EXPECT_FALSE(view()->applyButton()->isEnabled());
        frame->statusPanel()->setText("");
        model->clearFramesReceived();
        view()->applyChanges();
        EXPECT_TRUE(waitForStatus("An entry is required in all fields on the dialog!"));
        EXPECT_TRUE(heard(*model).empty());
        type(row, c.retyped);
        EXPECT_TRUE(view()->applyButton()->isEnabled());
    }
    apply();
    ASSERT_TRUE(waitForStatus("Apply complete: 6 fields written and stored")) << statusText();
    EXPECT_EQ(heard(*model), (std::vector<std::string>{"S19", "S1A", "S1C", "S1B", "S1E", "S1D", "S44", "G19", "G1A",
                                                       "G1C", "G1B", "G1E", "G1D"}))
        << "written, stored, read back";
    const std::pair<uint8_t, int32_t> stored[] = {{0x19, 123456}, {0x1A, 1000}, {0x1B, 283000}, {0x1E, 0}};
    for (const auto& [field, value] : stored) EXPECT_EQ(model->userSpaceField(field), value) << std::hex << int(field);
}

}  // namespace
}  // namespace fieldsetup::testing
