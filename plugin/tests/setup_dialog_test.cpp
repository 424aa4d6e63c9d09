// The setup command and its dialog against the in-process simulated sensor:
// the dialog driven through its buttons and list, what the sensor holds and
// heard afterwards, one sequence at a time, and results that come after the
// dialog is gone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>

#include <chrono>
#include <functional>
#include <memory>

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

TEST_F(SetupDialogTest, AnEditedCellIsWrittenAndSavedEmptyCellsGoOutAsZero) {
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

    click(Dialog::kWriteButtonId, "Write Complete");
    EXPECT_EQ(model->field(0x02), 0x1A2B3C4D);
    EXPECT_EQ(model->field(0x01), 0);
    EXPECT_EQ(model->field(0x1E), 0);
    EXPECT_EQ(model->userSpaceField(0x02), 0x11111111);

    click(Dialog::kSaveButtonId, "EEPROM Write Complete");
    EXPECT_EQ(model->eepromSaves(), 1);
    EXPECT_EQ(model->userSpaceField(0x02), 0x1A2B3C4D);
}

TEST_F(SetupDialogTest, AWriteRefusedAtAFieldNamesItsIndex) {
    openDialog();
    goOnline();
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
