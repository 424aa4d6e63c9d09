// The setup command and its dialog against the in-process simulated sensor:
// the dialog driven through its buttons and list, what the sensor holds and
// heard afterwards, one sequence at a time, and results that come after the
// dialog is gone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "devkit/platform_services.h"
#include "platform/serial_line.h"
#include "plugin/tavrix_analog_setup_command.h"
#include "plugin/tavrix_analog_setup_dialog.h"
#include "sensorlink/request_runner.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "simulator/in_process_line.h"
#include "simulator/sensor_model.h"
#include "uikit/testing/scripted_answers.h"

namespace {

using Dialog = TavrixAnalogSetupDialog;

// Runs the event loop until `done` holds; a generous limit keeps a broken
// dialog from hanging the suite (the assertion is on the state, not the time).
bool processUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

class SetupDialogTest : public ::testing::Test {
protected:
    static constexpr unsigned kCom = 13;

    void SetUp() override {
        TavrixAnalogSerialDevice::inQTX__ = 1;
        model = std::make_shared<simulator::SensorModel>();
        wire = simulator::registerSimulatedPort(kCom, model);
        ASSERT_EQ(device.init(""), 1);
        ASSERT_EQ(device.openPort("COM13", 4800, 0), 1);
        Platform::instance()->clear();
    }

    void TearDown() override {
        dialog.reset();
        device.closePort();
        platform::unregisterInProcessPort(kCom);
        Platform::instance()->clear();
        EXPECT_THAT(answers->unexpected(), ::testing::IsEmpty());
    }

    Dialog& openDialog() {
        dialog = std::make_unique<Dialog>(nullptr, &device);
        EXPECT_EQ(dialog->makeDialog(nullptr, nullptr), 1);
        return *dialog;
    }

    // Clicks a button and waits until the status line shows `status`.
    void click(int buttonId, const QString& status) {
        auto* button = static_cast<QPushButton*>(dialog->control(buttonId));
        ASSERT_TRUE(button->isEnabled()) << buttonId;
        button->click();
        ASSERT_TRUE(processUntil([&] { return dialog->statusText() == status; }))
            << "status: " << dialog->statusText().toStdString();
    }

    void goOnline() { click(Dialog::kOnlineButtonId, "Tavrix Analog Device Online"); }

    QString valueText(int row) const { return dialog->list()->item(row, Dialog::kValueColumn)->text(); }

    // Types `text` into the value cell of `row` and ends the edit with a
    // click on a field cell.
    void type(int row, const QString& text) {
        dialog->listClicked(dialog->list()->visualItemRect(dialog->list()->item(row, Dialog::kValueColumn)).center());
        ASSERT_NE(dialog->cellEditor(), nullptr) << row;
        dialog->cellEditor()->setText(text);
        dialog->listClicked(dialog->list()->visualItemRect(dialog->list()->item(0, Dialog::kFieldColumn)).center());
        ASSERT_EQ(dialog->cellEditor(), nullptr);
    }

    // The status text is shown whole in its box.
    bool statusFits() const {
        const auto* status = static_cast<QLineEdit*>(dialog->control(Dialog::kStatusId));
        return status->fontMetrics().horizontalAdvance(status->text()) < status->contentsRect().width() - 8;
    }

    // The fields the sensor was sent a Set of, in order.
    std::vector<uint8_t> fieldsWritten() const {
        std::vector<uint8_t> fields;
        for (const auto& frame : model->framesReceived())
            if (frame.size() > 1 && frame[0] == 0x57) fields.push_back(frame[1]);
        return fields;
    }

    // The buttons that start a sequence, by whether they are enabled.
    std::vector<int> enabledSequenceButtons() const {
        std::vector<int> enabled;
        for (int id : {Dialog::kOnlineButtonId, Dialog::kReadButtonId, Dialog::kWriteButtonId, Dialog::kSaveButtonId,
                       Dialog::kMagnetReadButtonId})
            if (dialog->control(id)->isEnabled()) enabled.push_back(id);
        return enabled;
    }

    std::shared_ptr<simulator::SensorModel> model;
    simulator::InProcessLine::Controller wire;
    TavrixAnalogSerialDevice device;
    std::unique_ptr<Dialog> dialog;
    uikit::testing::ScopedScriptedAnswers answers;
};

TEST_F(SetupDialogTest, ListsTheTwentyEightFieldsAndOffersOnlyOnlineLogMagnetAndCloseAtFirst) {
    Dialog& d = openDialog();
    EXPECT_EQ(d.windowTitle(), "Tavrix Analog Setup");
    ASSERT_EQ(d.list()->rowCount(), 28);
    QStringList shown;
    for (int row = 0; row < 28; ++row) {
        shown << d.list()->item(row, Dialog::kFieldColumn)->text();
        EXPECT_EQ(d.list()->item(row, Dialog::kFieldColumn)->data(Qt::UserRole).toInt(),
                  d.list()->item(row, Dialog::kFieldColumn)->text().toInt(nullptr, 16));
        EXPECT_TRUE(valueText(row).isEmpty());
    }
    EXPECT_EQ(shown.join(' '),
              "01 02 03 04 05 06 07 08 09 0A 0B 0D 0E 0F 10 11 12 13 14 15 16 17 19 1A 1B 1C 1D 1E");
    for (int id : {Dialog::kReadButtonId, Dialog::kWriteButtonId, Dialog::kSaveButtonId})
        EXPECT_FALSE(d.control(id)->isEnabled()) << id;
    for (int id : {Dialog::kOnlineButtonId, Dialog::kComLogButtonId, Dialog::kMagnetReadButtonId, 1})
        EXPECT_TRUE(d.control(id)->isEnabled()) << id;
}

TEST_F(SetupDialogTest, OnlineThenReadFillsEveryRowWithEightHexDigits) {
    for (uint8_t field : Dialog::listedFields()) model->setStoredField(field, 0x0A0B0000 | field);
    model->setStoredField(0x1E, -2);  // a negative value shows as its 32 bits
    openDialog();
    goOnline();
    EXPECT_FALSE(dialog->control(Dialog::kOnlineButtonId)->isEnabled());
    click(Dialog::kReadButtonId, "Read Complete");
    EXPECT_EQ(valueText(0), "0A0B0001");
    EXPECT_EQ(valueText(10), "0A0B000B");
    EXPECT_EQ(valueText(11), "0A0B000D");
    EXPECT_EQ(valueText(22), "0A0B0019");
    EXPECT_EQ(valueText(27), "FFFFFFFE");
    for (int row = 0; row < 28; ++row) EXPECT_EQ(valueText(row).size(), 8) << row;
}

TEST_F(SetupDialogTest, ARefusalAtRowFiveStopsTheReadThere) {
    openDialog();
    goOnline();
    simulator::FaultSettings faults;
    faults.refusedFields = {0x06};
    model->setFaults(faults);
    model->clearFramesReceived();
    click(Dialog::kReadButtonId, "Error reading index 5 field 06");
    for (int row = 0; row < 5; ++row) EXPECT_FALSE(valueText(row).isEmpty()) << row;
    for (int row = 5; row < 28; ++row) EXPECT_TRUE(valueText(row).isEmpty()) << row;
    // Nothing was asked after the refused field.
    EXPECT_EQ(model->framesReceived().size(), 6u);
    // The failed sequence has ended: the next one may start.
    EXPECT_FALSE(dialog->sequenceRunning());
    EXPECT_THAT(enabledSequenceButtons(), ::testing::ElementsAre(Dialog::kReadButtonId, Dialog::kWriteButtonId,
                                                                 Dialog::kSaveButtonId, Dialog::kMagnetReadButtonId));
}

TEST_F(SetupDialogTest, AClickWhileReadRunsIsRefusedAndEachResultGoesToTheSequenceThatAskedForIt) {
    for (uint8_t field : Dialog::listedFields()) model->setStoredField(field, 0x0C000000 | field);
    model->setMagnetPosition(1, 123456);
    openDialog();
    goOnline();
    // The first rows answer late, so that Read is still running when the
    // operator turns to the magnet.
    simulator::FaultSettings late;
    late.replyDelayMs = 200;
    late.delayedFields = {0x01, 0x02, 0x03};
    model->setFaults(late);
    model->clearFramesReceived();

    static_cast<QPushButton*>(dialog->control(Dialog::kReadButtonId))->click();
    ASSERT_TRUE(processUntil([&] { return !valueText(0).isEmpty(); }));
    ASSERT_TRUE(dialog->sequenceRunning());
    EXPECT_THAT(enabledSequenceButtons(), ::testing::IsEmpty());
    EXPECT_TRUE(dialog->control(Dialog::kComLogButtonId)->isEnabled());
    EXPECT_TRUE(dialog->control(uikit::kIdOkButton)->isEnabled());
    // Neither the disabled button nor the actions behind the others start
    // anything while Read runs.
    static_cast<QPushButton*>(dialog->control(Dialog::kMagnetReadButtonId))->click();
    dialog->readMagnet1();
    dialog->saveToEeprom();
    dialog->writeAll();
    dialog->startOnlineSequence();
    EXPECT_EQ(dialog->statusText(), "Reading...");

    ASSERT_TRUE(processUntil([&] { return dialog->statusText() != "Reading..."; }));
    EXPECT_EQ(dialog->statusText(), "Read Complete");
    for (int row = 0; row < 28; ++row)
        EXPECT_EQ(valueText(row), QString::asprintf("0C0000%02X", Dialog::listedFields()[static_cast<std::size_t>(row)]))
            << row;
    EXPECT_TRUE(dialog->magnetReading().isEmpty());
    std::vector<std::vector<uint8_t>> reads;
    for (uint8_t field : Dialog::listedFields()) reads.push_back({0x52, field, 0x0D});
    EXPECT_EQ(model->framesReceived(), reads) << "the sensor heard only Read's requests";

    // Once Read has ended the magnet is read, and its own value shown.
    click(Dialog::kMagnetReadButtonId, "Magnet 1 Read Complete");
    EXPECT_EQ(dialog->magnetReading(), "123.456");
}

TEST_F(SetupDialogTest, AnEditedCellIsWrittenAndSavedBlankRowsAreLeftAsTheSensorHasThem) {
    for (uint8_t field : Dialog::listedFields()) model->setStoredField(field, 0x11111111);
    openDialog();
    goOnline();
    // Edit row 1 (field 02) in place, then end the edit with a click elsewhere.
    const QRect cell = dialog->list()->visualItemRect(dialog->list()->item(1, Dialog::kValueColumn));
    dialog->listClicked(cell.center());
    ASSERT_NE(dialog->cellEditor(), nullptr);
    EXPECT_EQ(dialog->cellEditor()->property("controlId").toInt(), Dialog::kCellEditorId);
    dialog->cellEditor()->setText("1a2b3c4d");
    const QRect fieldCell = dialog->list()->visualItemRect(dialog->list()->item(3, Dialog::kFieldColumn));
    dialog->listClicked(fieldCell.center());
    EXPECT_EQ(dialog->cellEditor(), nullptr);
    EXPECT_EQ(valueText(1), "1a2b3c4d");
    EXPECT_EQ(model->field(0x02), 0x11111111);  // not before Write

    model->clearFramesReceived();
    click(Dialog::kWriteButtonId, "Write Complete");
    EXPECT_THAT(fieldsWritten(), ::testing::ElementsAre(0x02));
    EXPECT_EQ(model->field(0x02), 0x1A2B3C4D);
    EXPECT_EQ(model->field(0x01), 0x11111111);
    EXPECT_EQ(model->field(0x1E), 0x11111111);
    EXPECT_EQ(model->userSpaceField(0x02), 0x11111111);
    EXPECT_EQ(valueText(1), "1A2B3C4D") << "shown as the sensor holds it";

    click(Dialog::kSaveButtonId, "EEPROM Write Complete");
    EXPECT_EQ(model->eepromSaves(), 1);
    EXPECT_EQ(model->userSpaceField(0x02), 0x1A2B3C4D);
}

TEST_F(SetupDialogTest, AWriteRefusedAtAFieldNamesItsIndex) {
    openDialog();
    goOnline();
    click(Dialog::kReadButtonId, "Read Complete");
    simulator::FaultSettings faults;
    faults.refusedFields = {0x0D};
    model->setFaults(faults);
    click(Dialog::kWriteButtonId, "Error writing index 11 field 0D");
}

TEST_F(SetupDialogTest, ReadsMagnetOneInMillimetres) {
    model->setMagnetPosition(1, 123456);
    openDialog();
    goOnline();  // a sensor in measuring mode answers nothing but the programming request
    click(Dialog::kMagnetReadButtonId, "Magnet 1 Read Complete");
    EXPECT_EQ(dialog->magnetReading(), "123.456");

    simulator::FaultSettings silent;
    silent.silent = true;
    model->setFaults(silent);
    click(Dialog::kMagnetReadButtonId, "Error reading magnet 1");
    EXPECT_TRUE(dialog->magnetReading().isEmpty());
}

TEST_F(SetupDialogTest, ACommLogShowsTheDevicesLog) {
    openDialog();
    goOnline();
    ASSERT_GT(device.getCommunicationsLog()->size(), 0u);
    answers->answerDialog([&](QDialog& log) {
        const auto* list = log.findChild<QListWidget*>();
        EXPECT_NE(list, nullptr);
        if (list != nullptr) {
            EXPECT_EQ(static_cast<std::size_t>(list->count()), device.getCommunicationsLog()->size());
        }
        return 1;
    });
    static_cast<QPushButton*>(dialog->control(Dialog::kComLogButtonId))->click();
    EXPECT_EQ(answers->dialogsRun(), 1);
}

TEST_F(SetupDialogTest, ARequestStillUnderWayWhenTheDialogGoesReachesNoOne) {
    model->setMagnetPosition(1, 5000);
    openDialog();
    goOnline();
    EXPECT_FALSE(device.getInputDataCb()) << "the dialog asks through the runner, not the device's callback";
    simulator::FaultSettings late;
    late.replyDelayMs = 200;
    late.delayedFields = {0x49};
    model->setFaults(late);
    model->clearFramesReceived();
    static_cast<QPushButton*>(dialog->control(Dialog::kMagnetReadButtonId))->click();
    ASSERT_TRUE(wire.waitForBlockedRead(5000)) << "the read is not under way";
    dialog.reset();

    // The runner serves the next owner's request after the abandoned one, so
    // once this returns the dialog's result has come and gone.
    sensorlink::BlockingRequester after(device.requestRunner());
    EXPECT_TRUE(after.run(sensorlink::DeviceRequest::read(0x01)).ok());
    QCoreApplication::processEvents();
    EXPECT_EQ(model->framesReceived(),
              (std::vector<std::vector<uint8_t>>{{0x52, 0x49, 0x0D}, {0x52, 0x01, 0x0D}}));

    // The device's calibrate shows the dialog modally.
    answers->answerDialog([&](QDialog& shown) {
        EXPECT_EQ(shown.windowTitle(), "Tavrix Analog Setup");
        return 1;
    });
    EXPECT_EQ(device.calibrate(nullptr), 1);
    EXPECT_EQ(answers->dialogsRun(), 1);
}

TEST_F(SetupDialogTest, WriteSendsOnlyRowsThatWereReadOrTyped) {
    for (uint8_t field : Dialog::listedFields()) model->setStoredField(field, 0x22222222);
    openDialog();
    goOnline();

    // Right after the online sequence no row holds a value: nothing goes out.
    model->clearFramesReceived();
    static_cast<QPushButton*>(dialog->control(Dialog::kWriteButtonId))->click();
    EXPECT_EQ(dialog->statusText(), "Nothing to write: read or type values first");
    EXPECT_TRUE(statusFits());
    EXPECT_FALSE(dialog->sequenceRunning());
    EXPECT_TRUE(model->framesReceived().empty());

    // A read that stopped at row 5 leaves rows 5 on blank: Write sends the
    // five rows read and the one typed, and no other.
    simulator::FaultSettings faults;
    faults.refusedFields = {0x06};
    model->setFaults(faults);
    click(Dialog::kReadButtonId, "Error reading index 5 field 06");
    model->setFaults({});
    type(20, "0x3E8");
    model->clearFramesReceived();
    click(Dialog::kWriteButtonId, "Write Complete");
    EXPECT_THAT(fieldsWritten(), ::testing::ElementsAre(0x01, 0x02, 0x03, 0x04, 0x05, 0x16));
    EXPECT_EQ(model->field(0x16), 0x3E8);
    EXPECT_EQ(model->field(0x06), 0x22222222);
    EXPECT_EQ(model->field(0x1E), 0x22222222);
}

TEST_F(SetupDialogTest, TypedValuesAreTakenAsOneToEightHexDigitsAndAnyOtherIsRefusedNamingItsRow) {
    openDialog();
    goOnline();
    const struct {
        const char* typed;
        std::optional<int32_t> written;  // nothing: refused
    } cases[] = {
        {"0x3E8", 0x3E8},          {"3e8", 0x3E8},      {" 0X00a ", 0xA},   {"FFFFFFFF", -1},
        {"0x0", 0},                {"0x", {}},          {"123456789", {}},  {"12G4", {}},
        {"-1", {}},                {"0x0x1", {}},       {"1 2", {}},        {"0x3E8h", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        model->setField(0x04, 0x7777);
        type(1, "5");  // a good row before the bad one: nothing at all is sent
        type(3, c.typed);
        model->clearFramesReceived();
        static_cast<QPushButton*>(dialog->control(Dialog::kWriteButtonId))->click();
        if (c.written) {
            ASSERT_TRUE(processUntil([&] { return !dialog->sequenceRunning(); }));
            EXPECT_EQ(dialog->statusText(), "Write Complete");
            EXPECT_EQ(model->field(0x04), *c.written);
        } else {
            EXPECT_EQ(dialog->statusText(), "Not a hexadecimal value at index 3 field 04");
            EXPECT_TRUE(statusFits());
            EXPECT_FALSE(dialog->sequenceRunning());
            EXPECT_TRUE(model->framesReceived().empty());
            EXPECT_EQ(valueText(3), c.typed) << "left for the user to mend";
        }
    }
}

TEST_F(SetupDialogTest, NoSequenceOrEditStartsWhileOnlineOrWriteRuns) {
    openDialog();
    // The security release answers late, but within its reply time: the
    // online sequence is still running meanwhile.
    simulator::FaultSettings late;
    late.replyDelayMs = 150;
    late.delayedFields = {0x41};
    model->setFaults(late);
    static_cast<QPushButton*>(dialog->control(Dialog::kOnlineButtonId))->click();
    ASSERT_TRUE(processUntil([&] { return model->securityReleased() || !dialog->sequenceRunning(); }));
    const auto tryEverything = [&] {
        EXPECT_THAT(enabledSequenceButtons(), ::testing::IsEmpty());
        dialog->readAll();
        dialog->writeAll();
        dialog->saveToEeprom();
        dialog->readMagnet1();
        dialog->startOnlineSequence();
        dialog->openCellEditor(2);
        EXPECT_EQ(dialog->cellEditor(), nullptr);
    };
    tryEverything();
    ASSERT_TRUE(processUntil([&] { return !dialog->sequenceRunning(); }));
    EXPECT_EQ(dialog->statusText(), "Tavrix Analog Device Online");

    late.delayedFields = {0x02, 0x03};
    model->setFaults(late);
    type(0, "1");
    type(1, "2");
    type(2, "3");
    model->clearFramesReceived();
    static_cast<QPushButton*>(dialog->control(Dialog::kWriteButtonId))->click();
    ASSERT_TRUE(processUntil([&] { return !model->framesReceived().empty(); }));
    tryEverything();
    ASSERT_TRUE(processUntil([&] { return !dialog->sequenceRunning(); }));
    EXPECT_EQ(dialog->statusText(), "Write Complete");
    EXPECT_THAT(fieldsWritten(), ::testing::ElementsAre(0x01, 0x02, 0x03)) << "the sensor heard only Write";
}

TEST_F(SetupDialogTest, ALostLineIsSaidBlanksWhatWasReadAndThePortIsReopenedAtTheNextAction) {
    for (uint8_t field : Dialog::listedFields()) model->setStoredField(field, 0x33333333);
    model->setMagnetPosition(1, 250000);
    openDialog();
    goOnline();
    click(Dialog::kReadButtonId, "Read Complete");
    click(Dialog::kMagnetReadButtonId, "Magnet 1 Read Complete");
    type(4, "ABCD");

    wire.disconnect();
    click(Dialog::kMagnetReadButtonId, "Communication lost: start the online sequence again");
    EXPECT_TRUE(statusFits());
    EXPECT_TRUE(dialog->magnetReading().isEmpty());
    EXPECT_TRUE(valueText(0).isEmpty());
    EXPECT_TRUE(valueText(27).isEmpty());
    EXPECT_EQ(valueText(4), "ABCD") << "what the user typed is still theirs";
    EXPECT_THAT(enabledSequenceButtons(),
                ::testing::ElementsAre(Dialog::kOnlineButtonId, Dialog::kMagnetReadButtonId));

    // The adapter is still away: the reopen fails and says so.
    click(Dialog::kOnlineButtonId, "Unable to reopen COM13");
    EXPECT_FALSE(dialog->sequenceRunning());
    EXPECT_THAT(enabledSequenceButtons(),
                ::testing::ElementsAre(Dialog::kOnlineButtonId, Dialog::kMagnetReadButtonId));

    // Back, after a power cycle: the online sequence works on the reopened
    // port, and so does everything after it.
    wire.reconnect();
    model->setRts(true);
    model->setRts(false);
    goOnline();
    EXPECT_TRUE(device.isPortOpen());
    EXPECT_EQ(device.isCommMissing(), 0);
    click(Dialog::kReadButtonId, "Read Complete");
    EXPECT_EQ(valueText(27), "33333333");
    click(Dialog::kMagnetReadButtonId, "Magnet 1 Read Complete");
    EXPECT_EQ(dialog->magnetReading(), "250.000");
}

TEST_F(SetupDialogTest, ALateSecurityReleaseIsNotReportedAsNoDevice) {
    openDialog();
    simulator::FaultSettings late;
    late.replyDelayMs = 800;  // past the reply time, within the late-reply wait
    late.delayedFields = {0x41};
    model->setFaults(late);
    click(Dialog::kOnlineButtonId, "Unable to release security");
    EXPECT_THAT(enabledSequenceButtons(),
                ::testing::ElementsAre(Dialog::kOnlineButtonId, Dialog::kMagnetReadButtonId));

    // A sensor that never answers the bring-online is still not found.
    simulator::FaultSettings silent;
    silent.silent = true;
    model->setFaults(silent);
    click(Dialog::kOnlineButtonId, "No Tavrix Analog Device Found");
}

TEST_F(SetupDialogTest, TheKeyboardReachesTheButtonsOpensCellsAndEnterInACellNeverCloses) {
    openDialog();
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    goOnline();  // Read, the first button after the list, is enabled
    QTableWidget* list = dialog->list();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());

    // The list is one tab stop between the status line and the buttons.
    list->setCurrentCell(1, Dialog::kFieldColumn);
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog->control(Dialog::kReadButtonId));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), list);

    // F2, Enter and Return each open the current row's value cell; Enter in
    // the cell keeps the entry and the dialog stays open.
    const struct {
        Qt::Key opener;
        const char* typed;
    } keys[] = {{Qt::Key_F2, "1F"}, {Qt::Key_Return, "2E"}, {Qt::Key_Enter, "3D"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.typed);
        QTest::keyClick(list, k.opener);
        ASSERT_NE(dialog->cellEditor(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), dialog->cellEditor());
        QTest::keyClicks(dialog->cellEditor(), k.typed);
        QTest::keyClick(dialog->cellEditor(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->cellEditor(), nullptr);
        EXPECT_EQ(valueText(1), k.typed);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), 0);
        EXPECT_EQ(QApplication::focusWidget(), list);
    }
}

TEST_F(SetupDialogTest, TheToolsCommandOpensTheSensorDevicesDialogOrSaysThereIsNone) {
    TavrixAnalogSetupCommand command;
    answers->answerMessageBox(1);
    EXPECT_EQ(command.doCommand(), 0);
    EXPECT_THAT(answers->messageBoxTexts(), ::testing::ElementsAre("No Tavrix Analog Serial Device On System!"));

    Platform::instance()->addDevice(&device);
    answers->answerDialog([](QDialog& shown) {
        EXPECT_EQ(shown.windowTitle(), "Tavrix Analog Setup");
        return 1;
    });
    EXPECT_EQ(command.doCommand(), 1);
    EXPECT_EQ(answers->dialogsRun(), 1);
}

}  // namespace
