// The Factory menu's parameter file commands on the real window over the
// in-process simulated sensor, with the file dialogs answered by the script.
#include <QTimer>

#include <array>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "field_setup_fixture.h"
#include "password_dialog.h"
#include "platform/thread_handover.h"
#include "platform/whole_file.h"
#include "sensorlink/field_catalogue.h"
#include "uikit/progress_bar_dialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace fieldsetup::testing {
namespace {

constexpr const char* kHeader = "~~~TAVRIXANALOG_BACKUP_FILE~~~";

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void writeFile(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// A parameter file with every field of the set: 0, or the value given.
std::string parameterFile(const std::map<int, uint32_t>& values) {
    std::string text = std::string(kHeader) + "\r\n";
    for (const int field : {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F,
                            0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E}) {
        char line[24];
        const auto given = values.find(field);
        std::snprintf(line, sizeof line, "%02X:%08X\r\n", field, given == values.end() ? 0u : given->second);
        text += line;
    }
    return text;
}

// Every value the bars of progress windows take, from the moment each
// window shows itself: one list per window, in the order they showed.
class ProgressBarValues : public QObject {
public:
    ProgressBarValues() { QCoreApplication::instance()->installEventFilter(this); }
    ~ProgressBarValues() override { QCoreApplication::instance()->removeEventFilter(this); }
    std::vector<std::vector<int>> values;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // It sees the events posted from other threads before their receiver
        // does: Qt's queue is invisible to the race checker.
        platform::markReceived(event);
        if (event->type() == QEvent::Show)
            if (auto* progress = dynamic_cast<uikit::ProgressBarDialog*>(watched))
                if (auto* bar = progress->findChild<QProgressBar*>(); bar != nullptr && watchedBars_.insert(bar).second) {
                    values.emplace_back();
                    const std::size_t window = values.size() - 1;
                    connect(bar, &QProgressBar::valueChanged, this,
                            [this, window](int value) { values[window].push_back(value); });
                }
        return false;
    }

private:
    std::set<QProgressBar*> watchedBars_;
};

int countOf(const std::vector<std::string>& heardFrames, char kind) {
    int n = 0;
    for (const auto& f : heardFrames) n += f[0] == kind && f != "S44" ? 1 : 0;
    return n;
}

class FactoryCommandsTest : public FieldSetupTest {
protected:
    void SetUp() override {
        FieldSetupTest::SetUp();
        openMainWindow();
        ASSERT_TRUE(waitFor([&] { return !frame->isHoldingBack() && !frame->isAwaitingResult(); }));
        model->clearFramesReceived();
    }

    // The progress window open now, if any.
    uikit::ProgressBarDialog* progressWindow() const {
        for (QDialog* dialog : frame->findChildren<QDialog*>())
            if (auto* progress = dynamic_cast<uikit::ProgressBarDialog*>(dialog)) return progress;
        return nullptr;
    }

    // Runs a Factory command as the menu does; it returns when the command's
    // progress loop has ended.
    void run(int commandId) { frame->onCommand(commandId); }

    // Backs the sensor up into `path` through the menu.
    void backup(const std::string& path) {
        answers->answerFileDialog(path);
        run(kCmdBackupToFile);
    }

    // Clicks the progress window's cancel button once the transfer has
    // moved `steps` steps.
    void cancelAfter(int steps) {
        auto* watch = new QTimer(frame.get());
        QObject::connect(watch, &QTimer::timeout, watch, [this, watch, steps] {
            auto* progress = progressWindow();
            if (progress != nullptr && progress->position() >= steps) {
                QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
                watch->deleteLater();
            }
        });
        watch->start(10);
    }
};

TEST_F(FactoryCommandsTest, BackupWritesTheSensorsValuesToTheChosenFile) {
    model->setField(0x04, 0x1234);
    model->setField(0x1E, -2);
    const std::string path = folder.file("sensor.dat");
    backup(path);

    ASSERT_EQ(answers->fileDialogs().size(), 1u);
    const auto question = answers->fileDialogs()[0];
    EXPECT_TRUE(question.save);
    EXPECT_EQ(question.owner, frame.get());
    EXPECT_EQ(question.defaultExtension, "dat");
    EXPECT_EQ(question.filter, "Tavrix Analog Parameter File (*.dat)|*.dat|All Files (*.*)|*.*||");
    EXPECT_EQ(question.initialName, "");
    EXPECT_EQ(question.options, uikit::kOfnHideReadOnly | uikit::kOfnOverwritePrompt);

    const auto lines = linesOf(path);
    ASSERT_EQ(lines.size(), 28u);
    EXPECT_EQ(lines[0], kHeader);
    EXPECT_EQ(lines[1].substr(0, 3), "01:");
    EXPECT_EQ(lines[4], "04:00001234");
    EXPECT_EQ(lines[27], "1E:FFFFFFFE");
    EXPECT_EQ(countOf(heard(*model), 'G'), 27);
    EXPECT_TRUE(answers->messageBoxTexts().empty());
    EXPECT_FALSE(frame->isHoldingBack());
    EXPECT_EQ(progressWindow(), nullptr) << "the progress window is gone";
}

TEST_F(FactoryCommandsTest, RestoreWritesTheFileIntoTheSensorSavesAndReestablishes) {
    const std::string path = folder.file("sensor.dat");
    backup(path);
    auto lines = linesOf(path);
    ASSERT_EQ(lines.size(), 28u);
    lines[4] = "04:00000777";
    std::string content;
    for (const auto& line : lines) content += line + "\r\n";
    writeFile(path, content);
    model->clearFramesReceived();

    answers->answerMessageBox(platform::kIdYes);
    answers->answerFileDialog(path);
    run(kCmdRestoreFromFile);

    ASSERT_EQ(answers->messageBoxes().size(), 1u);
    EXPECT_EQ(answers->messageBoxes()[0].flags, platform::kMbYesNo | platform::kMbIconQuestion);
    ASSERT_EQ(answers->fileDialogs().size(), 2u);
    const auto question = answers->fileDialogs()[1];
    EXPECT_FALSE(question.save);
    EXPECT_EQ(question.defaultExtension, "dat");
    EXPECT_EQ(question.options, uikit::kOfnHideReadOnly | uikit::kOfnPathMustExist);
    EXPECT_EQ(model->field(0x04), 0x777);
    const auto sets = heard(*model);
    EXPECT_EQ(countOf(sets, 'S'), 27);
    const auto lastSet = std::find_if(sets.rbegin(), sets.rend(), [](const std::string& f) { return f[0] == 'S'; });
    ASSERT_NE(lastSet, sets.rend());
    EXPECT_EQ(*lastSet, "S44") << "the restore ends with the save to user EEPROM";
    EXPECT_EQ(countOf(sets, 'G'), 27) << "the sensor is read back once to verify";
    EXPECT_TRUE(answers->messageBoxTexts().size() == 1) << "no difference to tell";
    // Communications are established afresh: the sensor is brought online
    // again, and the view read; the status line then says how the restore
    // ended, with a green light.
    EXPECT_TRUE(waitFor([&] {
        const auto frames = heard(*model);
        return std::find(frames.begin(), frames.end(), "B") != frames.end();
    }));
    EXPECT_TRUE(waitForStatus("Restore complete: 27 fields written and stored")) << statusText();
    EXPECT_TRUE(waitFor([&] { return !frame->isAwaitingResult() && !frame->isHoldingBack(); }));
    EXPECT_EQ(statusText(), "Restore complete: 27 fields written and stored");
    EXPECT_EQ(frame->statusPanel()->ledState(), 1);
}

// The transfer tells each field as it is done: the bar moves one step for
// each, in order, to full scale, and the transfer's end ends the command.
TEST_F(FactoryCommandsTest, TheBarStepsOncePerFieldInOrderAndTheEndEndsTheCommand) {
    std::vector<int> everyField;
    for (int step = 1; step <= 27; ++step) everyField.push_back(step);
    const std::string path = folder.file("sensor.dat");
    {
        ProgressBarValues bar;
        backup(path);
        EXPECT_EQ(bar.values, std::vector<std::vector<int>>{everyField});
    }
    ASSERT_EQ(linesOf(path).size(), 28u);
    EXPECT_EQ(progressWindow(), nullptr);
    {
        ProgressBarValues bar;
        answers->answerMessageBox(platform::kIdYes);
        answers->answerFileDialog(path);
        run(kCmdRestoreFromFile);
        // The restore's window, then the reading back's.
        EXPECT_EQ(bar.values, (std::vector<std::vector<int>>{everyField, everyField}));
    }
    EXPECT_EQ(progressWindow(), nullptr);
    EXPECT_TRUE(waitForStatus("Restore complete: 27 fields written and stored")) << statusText();
}

// A cancelled backup leaves the file that was there as it was and says that
// it wrote none; a cancelled restore says how many fields it wrote and
// stored.
TEST_F(FactoryCommandsTest, CancelStopsTheTransferPartWayAndSaysWhatItLeft) {
    simulator::FaultSettings slow;
    slow.replyDelayMs = 20;
    model->setFaults(slow);
    const std::string path = folder.file("sensor.dat");
    const std::string earlier = parameterFile({{0x04, 0x1234}});
    writeFile(path, earlier);
    answers->answerMessageBox(platform::kIdOk);
    cancelAfter(3);
    backup(path);
    const int reads = countOf(heard(*model), 'G');
    EXPECT_GE(reads, 3);
    EXPECT_LT(reads, 27);
    // The read under way when the cancel came is given up.
    ASSERT_EQ(answers->messageBoxTexts().size(), 1u);
    const std::string backupCancelled = answers->messageBoxTexts()[0];
    EXPECT_TRUE(backupCancelled == "Backup cancelled after " + std::to_string(reads) + " of 27 fields: no file written" ||
                backupCancelled == "Backup cancelled after " + std::to_string(reads - 1) + " of 27 fields: no file written")
        << backupCancelled << " after " << reads << " reads";
    EXPECT_EQ(statusText(), backupCancelled);
    EXPECT_TRUE(frame->statusPanel()->isBlinking()) << "the LED is red";
    std::string now;
    ASSERT_EQ(platform::readWholeFile(path, 1 << 16, now), 0);
    EXPECT_EQ(now, earlier) << "the earlier backup is untouched";

    model->clearFramesReceived();
    answers->answerMessageBox(platform::kIdYes);
    answers->answerFileDialog(path);
    answers->answerMessageBox(platform::kIdOk);
    cancelAfter(3);
    run(kCmdRestoreFromFile);
    const auto frames = heard(*model);
    const int writes = countOf(frames, 'S');
    EXPECT_GE(writes, 3);
    EXPECT_LT(writes, 27);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), "S44") << "what was written so far is saved";
    const std::string restoreCancelled = "Restore cancelled after " + std::to_string(writes) + " of 27 fields: the " +
                                         std::to_string(writes) + " fields written were stored";
    EXPECT_EQ(answers->messageBoxTexts().back(), restoreCancelled);
    EXPECT_EQ(statusText(), restoreCancelled);
    EXPECT_TRUE(frame->statusPanel()->isBlinking()) << "the LED is red";
}

// The line goes while a backup runs: the user hears of it once, from the
// lost-line supervision, not first as a read error and then again. Once
// the line is back the status line still says that the backup stopped.
TEST_F(FactoryCommandsTest, ALineLostDuringABackupIsToldOnce) {
    simulator::FaultSettings slow;
    slow.replyDelayMs = 20;
    model->setFaults(slow);
    auto* watch = new QTimer(frame.get());
    QObject::connect(watch, &QTimer::timeout, watch, [this, watch] {
        auto* progress = progressWindow();
        if (progress != nullptr && progress->position() >= 3) {
            line.disconnect();
            watch->deleteLater();
        }
    });
    watch->start(10);
    backup(folder.file("sensor.dat"));
    EXPECT_TRUE(answers->messageBoxTexts().empty()) << "no read error on top of the lost line";
    ASSERT_TRUE(waitForStatus("Lost communication with COM21, trying to reconnect..."));
    line.reconnect();
    ASSERT_TRUE(waitFor([&] { return statusText().rfind("Backup stopped after ", 0) == 0; })) << statusText();
    EXPECT_NE(statusText().find(" of 27 fields: no file written"), std::string::npos) << statusText();
    EXPECT_TRUE(frame->statusPanel()->isBlinking()) << "the LED is red";
    EXPECT_TRUE(answers->messageBoxTexts().empty());
    EXPECT_FALSE(std::filesystem::exists(folder.file("sensor.dat")));
}

// A file the one reader refuses is refused before any frame goes to the
// sensor, and the box names the line; a field the sensor refuses stops the
// restore, and the box says how far it got and that nothing was stored.
TEST_F(FactoryCommandsTest, AFileThatCannotBeRestoredIsReportedAndWritesNothingUnwanted) {
    const std::string completeFile = parameterFile({});
    const std::string notAFile = "The selected sensor parameter file is not a valid Tavrix Analog sensor parameter file:\n";
    const struct {
        const char* name;
        std::optional<std::string> content;  // nothing: no file at all
        std::set<uint8_t> refused;
        std::string message;
        std::string status;
        bool anyFrame;
    } cases[] = {
        {"header in lower case", "~~~tavrixanalog_backup_file~~~\r\n04:00000001\r\n", {},
         notAFile + "its first line '~~~tavrixanalog_backup_file~~~' is not ~~~TAVRIXANALOG_BACKUP_FILE~~~",
         "Restore not started: its first line '~~~tavrixanalog_backup_file~~~' is not ~~~TAVRIXANALOG_BACKUP_FILE~~~",
         false},
        {"a line without a colon", "~~~TAVRIXANALOG_BACKUP_FILE~~~\r\n04:00000001\r\n0500000002\r\n", {},
         notAFile + "line 3 '0500000002' is not FF:VVVVVVVV (two hexadecimal digits, a colon, eight hexadecimal digits)",
         "Restore not started: line 3 '0500000002' is not FF:VVVVVVVV (two hexadecimal digits, a colon, eight "
         "hexadecimal digits)",
         false},
        {"a field named twice", completeFile + "05:00000001\r\n", {},
         notAFile + "line 29 '05:00000001': field 0x05 (DAC Gain - Chan 1) appears twice, in lines 6 and 29",
         "Restore not started: line 29 '05:00000001': field 0x05 (DAC Gain - Chan 1) appears twice, in lines 6 and 29",
         false},
        {"the last line cut off", completeFile.substr(0, completeFile.size() - 6), {},
         notAFile + "line 28 '1E:0000' is cut off: the file ends inside it",
         "Restore not started: line 28 '1E:0000' is cut off: the file ends inside it", false},
        {"missing file", std::nullopt, {},
         "Error downloading from the sensor or uploading parameters to the sensor: Error from operating system.",
         "Restore not started: " + folder.file("restore.dat") + ": No such file or directory", false},
        {"a field the sensor refuses", completeFile, {0x03},
         "Restore stopped after 2 of 27 fields: nothing was stored\nWriting field 0x03 (Scaling - Chan 1) failed: refused",
         "Restore stopped after 2 of 27 fields: nothing was stored", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("restore.dat");
        std::filesystem::remove(path);
        if (c.content) writeFile(path, *c.content);
        simulator::FaultSettings faults;
        faults.refusedFields = c.refused;
        model->setFaults(faults);
        model->clearFramesReceived();
        const auto boxesBefore = answers->messageBoxTexts().size();
        answers->answerMessageBox(platform::kIdYes);
        answers->answerFileDialog(path);
        answers->answerMessageBox(platform::kIdOk);
        run(kCmdRestoreFromFile);
        const auto texts = answers->messageBoxTexts();
        ASSERT_EQ(texts.size(), boxesBefore + 2);
        EXPECT_EQ(texts.back(), c.message);
        EXPECT_EQ(statusText(), c.status);
        EXPECT_TRUE(frame->statusPanel()->isBlinking()) << "the LED is red";
        const auto frames = heard(*model);
        EXPECT_EQ(!frames.empty(), c.anyFrame) << "a file refused sends nothing at all";
        EXPECT_EQ(std::count(frames.begin(), frames.end(), "S44"), 0) << "nothing is saved to EEPROM";
        EXPECT_EQ(frame->linkState(), kLinkIdle);
    }
}

// The line goes after some fields: the box and the status line say how many
// were written and that none was stored, and the status line still says so
// once the line is back and communications are established anew.
TEST_F(FactoryCommandsTest, ARestoreThatLosesTheLineSaysHowFarItGotAndThatNothingWasStored) {
    simulator::FaultSettings slow;
    slow.replyDelayMs = 20;
    model->setFaults(slow);
    const std::string path = folder.file("restore.dat");
    writeFile(path, parameterFile({}));
    auto* watch = new QTimer(frame.get());
    QObject::connect(watch, &QTimer::timeout, watch, [this, watch] {
        if (countOf(heard(*model), 'S') >= 5) {
            line.disconnect();
            watch->deleteLater();
        }
    });
    watch->start(5);
    answers->answerMessageBox(platform::kIdYes);
    answers->answerFileDialog(path);
    answers->answerMessageBox(platform::kIdOk);
    run(kCmdRestoreFromFile);
    // The write under way when the line went was heard by the sensor, or
    // was the next one: the count is of the writes acknowledged.
    const int heardWrites = countOf(heard(*model), 'S');
    std::smatch count;
    const std::string status = statusText();
    ASSERT_TRUE(std::regex_match(status, count, std::regex("Restore stopped after ([0-9]+) of 27 fields: nothing was stored")))
        << status;
    const int written = std::stoi(count[1]);
    EXPECT_TRUE(written == heardWrites || written == heardWrites - 1) << written << " of " << heardWrites << " heard";
    const std::string stopped = status;
    ASSERT_EQ(answers->messageBoxTexts().size(), 2u);
    EXPECT_EQ(answers->messageBoxTexts()[1], stopped + "\nWriting field " +
                                                 sensorlink::describeField(sensorlink::backupFieldSet()[written]) +
                                                 " failed: the line was lost");
    EXPECT_EQ(statusText(), stopped);
    EXPECT_EQ(model->eepromSaves(), 0);
    ASSERT_TRUE(waitForStatus("Lost communication with COM21, trying to reconnect..."));
    line.reconnect();
    ASSERT_TRUE(waitFor([&] { return frame->linkState() == kLinkIdle && !frame->isAwaitingResult() &&
                                     !frame->isHoldingBack() && statusText() == stopped; }))
        << statusText();
    EXPECT_TRUE(frame->statusPanel()->isBlinking()) << "the LED is red";
}

// The sensor's supply is switched off and on behind the program's back: it
// answers nothing until brought online. The restore finds it silent, brings
// it online before any field is written, and completes.
TEST_F(FactoryCommandsTest, ARestoreAfterAPowerCycleBringsTheSensorOnlineFirstAndSucceeds) {
    const std::string path = folder.file("restore.dat");
    writeFile(path, parameterFile({{0x04, 0x777}, {0x1E, 9}}));
    model->setRts(true);
    model->setRts(false);
    ASSERT_FALSE(model->inProgrammingMode());
    const int cyclesBefore = model->powerCycles();
    answers->answerMessageBox(platform::kIdYes);
    answers->answerFileDialog(path);
    run(kCmdRestoreFromFile);
    EXPECT_EQ(answers->messageBoxTexts().size(), 1u) << "no box but the question: " << answers->messageBoxTexts().back();
    EXPECT_EQ(model->userSpaceField(0x04), 0x777);
    EXPECT_EQ(model->userSpaceField(0x1E), 9);
    const auto frames = heard(*model);
    const auto online = std::find(frames.begin(), frames.end(), "B");
    ASSERT_NE(online, frames.end());
    EXPECT_EQ(std::vector<std::string>(frames.begin(), online), (std::vector<std::string>{"S01", "S01", "S01"}))
        << "only the first field went unheard before the sensor was brought online";
    EXPECT_EQ(*std::next(online), "S41") << "its write protection released";
    EXPECT_GT(model->powerCycles(), cyclesBefore) << "brought online by a power cycle of its own";
    EXPECT_TRUE(waitForStatus("Restore complete: 27 fields written and stored", 20000)) << statusText();
}

TEST_F(FactoryCommandsTest, ARestoreFromAFileLackingFieldsLeavesThoseFieldsAsTheSensorHadThem) {
    const std::array<uint8_t, 27> set = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F,
                                         0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E};
    for (const uint8_t field : set) model->setField(field, 0x300 + field);
    const std::string path = folder.file("partial.dat");
    writeFile(path, std::string(kHeader) + "\r\n04:00000777\r\n");
    answers->answerMessageBox(platform::kIdYes);
    answers->answerFileDialog(path);
    run(kCmdRestoreFromFile);
    for (const uint8_t field : set) {
        SCOPED_TRACE(static_cast<int>(field));
        EXPECT_EQ(model->field(field), field == 0x04 ? 0x777 : 0x300 + field);
    }
    EXPECT_EQ(answers->messageBoxTexts().size(), 1u) << "the sensor holds what the file asked";
}

TEST_F(FactoryCommandsTest, AfterARestoreEveryFieldTheSensorDidNotTakeIsNamedWithBothValues) {
    simulator::FaultSettings keeps;
    keeps.keptFields = {0x1E};
    model->setFaults(keeps);
    model->setField(0x1E, 5);
    const std::string path = folder.file("restore.dat");
    writeFile(path, parameterFile({{0x04, 0x777}, {0x1E, 9}}));
    answers->answerMessageBox(platform::kIdYes);
    answers->answerFileDialog(path);
    answers->answerMessageBox(platform::kIdOk);
    run(kCmdRestoreFromFile);
    const auto texts = answers->messageBoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[1].find("Field $1E: file 00000009, sensor 00000005"), std::string::npos) << texts[1];
    EXPECT_EQ(texts[1].find("Field $04"), std::string::npos) << "a field the sensor took is not named";
    EXPECT_EQ(model->field(0x04), 0x777);
}

// The window is closed during a restore while the sensor is silent: the
// restore ends as the line's time-outs let it, and the window closes without
// a box; what the restore would have told in one goes to the status line and
// the communications log.
TEST_F(FactoryCommandsTest, ClosingDuringARestoreToASilentSensorClosesWithoutABox) {
    const struct {
        const char* name;
        int silentAfterFields;
        const char* told;
    } cases[] = {
        {"silent from the start", 0, "Restore cancelled after 0 of 27 fields: nothing was written"},
        {"silent after three fields", 3, "Restore stopped after "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->setFaults({});
        if (!frame) {
            openMainWindow();
            ASSERT_TRUE(waitFor([&] { return !frame->isHoldingBack() && !frame->isAwaitingResult(); }));
        }
        const std::string path = folder.file("restore.dat");
        writeFile(path, parameterFile({{0x04, 0x777}}));
        answers->answerMessageBox(platform::kIdYes);
        answers->answerFileDialog(path);
        simulator::FaultSettings silent;
        silent.silent = true;
        if (c.silentAfterFields == 0) model->setFaults(silent);
        auto* watch = new QTimer(frame.get());
        QObject::connect(watch, &QTimer::timeout, watch, [this, watch, &c, silent] {
            auto* progress = progressWindow();
            if (progress == nullptr || progress->position() < c.silentAfterFields) return;
            model->setFaults(silent);
            frame->close();  // as the window's close button does
            watch->deleteLater();
        });
        watch->start(10);
        const auto boxesBefore = answers->messageBoxTexts().size();
        run(kCmdRestoreFromFile);
        ASSERT_TRUE(waitFor([&] { return frame->isClosed(); }, 30000));
        EXPECT_EQ(answers->messageBoxTexts().size(), boxesBefore + 1) << "the restore's question only";
        // Told on the status line and in the log, whatever number of fields
        // the silence let through.
        const auto tells = [&c](const std::string& text) { return text.rfind(c.told, 0) == 0; };
        EXPECT_TRUE(waitFor([&] { return tells(statusText()); })) << statusText();
        const auto log = device->getCommunicationsLog()->snapshot();
        EXPECT_NE(std::find_if(log.begin(), log.end(), tells), log.end());
        frame.reset();
        device->closePort();
        device.reset();
    }
}

TEST_F(FactoryCommandsTest, NoOrCancelChangesNothing) {
    answers->answerMessageBox(platform::kIdNo);
    run(kCmdRestoreFromFile);
    answers->answerMessageBox(platform::kIdYes);
    answers->answerFileDialog(std::nullopt);
    run(kCmdRestoreFromFile);
    answers->answerFileDialog(std::nullopt);
    run(kCmdBackupToFile);
    EXPECT_EQ(answers->fileDialogs().size(), 2u);
    EXPECT_TRUE(heard(*model).empty());
    EXPECT_EQ(frame->linkState(), kLinkIdle);
}

}  // namespace
}  // namespace fieldsetup::testing

namespace fieldsetup::testing {
namespace {

std::vector<uint8_t> toVector(const std::array<uint8_t, 7>& frame) { return {frame.begin(), frame.end()}; }

TEST_F(FactoryCommandsTest, FactoryDefaultsCommandsWriteTheirCommandFieldOnlyWhenConfirmedAndAllowed) {
    const struct {
        const char* name;
        int command;
        int confirm;
        const char* code;   // nullptr: cancelled, or no code asked
        bool askCode;
        std::vector<std::string> writes;
        const char* lastMessage;  // nullptr: only the confirmation
    } cases[] = {
        {"reset, Yes", kCmdResetToFactoryDefaults, platform::kIdYes, nullptr, false, {"S43"}, nullptr},
        {"reset, No", kCmdResetToFactoryDefaults, platform::kIdNo, nullptr, false, {}, nullptr},
        {"store, right code", kCmdSetAsFactoryDefaults, platform::kIdYes, "QUIETLAKE", true, {"S42"}, nullptr},
        {"store, code in other case", kCmdSetAsFactoryDefaults, platform::kIdYes, "QuietLake", true, {"S42"}, nullptr},
        {"store, trailing blank", kCmdSetAsFactoryDefaults, platform::kIdYes, "QUIETLAKE ", true, {},
         "The password is not correct!"},
        {"store, wrong code", kCmdSetAsFactoryDefaults, platform::kIdYes, "HOLDSTEAD", true, {},
         "The password is not correct!"},
        {"store, cancelled", kCmdSetAsFactoryDefaults, platform::kIdYes, nullptr, true, {}, nullptr},
        {"store, No", kCmdSetAsFactoryDefaults, platform::kIdNo, nullptr, false, {}, nullptr},
    };
    simulator::FaultSettings slowCommands;
    slowCommands.delayedFields = {0x42, 0x43};
    slowCommands.replyDelayMs = 600;
    model->setFaults(slowCommands);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->clearFramesReceived();
        frame->statusPanel()->setText("");
        const auto boxesBefore = answers->messageBoxTexts().size();
        const int dialogsBefore = answers->dialogsRun();
        answers->answerMessageBox(c.confirm);
        if (c.askCode) answers->answerDialog(typeCode(c.code));
        if (c.lastMessage != nullptr) answers->answerMessageBox(platform::kIdOk);
        run(c.command);
        EXPECT_EQ(answers->dialogsRun() - dialogsBefore, c.askCode ? 1 : 0);
        const auto texts = answers->messageBoxTexts();
        ASSERT_EQ(texts.size(), boxesBefore + (c.lastMessage != nullptr ? 2 : 1));
        if (c.lastMessage != nullptr) {
            EXPECT_EQ(texts.back(), c.lastMessage);
        }
        if (c.writes.empty()) {  // nothing asked of the sensor
            EXPECT_EQ(frame->linkState(), kLinkIdle);
            EXPECT_TRUE(heard(*model).empty());
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return frame->linkState() == kLinkIdle && !frame->isBusy(); }));
        const auto frames = heard(*model);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front(), c.writes.front());
        // The command field's frame carries its value; the reply, slower than
        // the line's usual reply time, is waited for with the long one.
        const auto sent = model->framesReceived();
        ASSERT_FALSE(sent.empty());
        if (c.command == kCmdSetAsFactoryDefaults) {
            EXPECT_EQ(sent.front(), toVector(sensorlink::setRequest(0x42, 0x5A455751)));
            EXPECT_TRUE(waitForStatus("Communications Complete"));
        } else {
            EXPECT_EQ(sent.front(), toVector(sensorlink::setRequest(0x43, 0)));
            // The reset is followed by establishing communications anew.
            EXPECT_TRUE(waitFor([&] {
                const auto after = heard(*model);
                return std::find(after.begin(), after.end(), "B") != after.end();
            }));
            ASSERT_TRUE(waitFor([&] {
                return statusText() == "Communications Complete" && frame->linkState() == kLinkIdle &&
                       !frame->isAwaitingResult() && !frame->isHoldingBack();
            }));
        }
    }
}

// What the user sees of the access code dialog: its title, its prompt and
// both buttons named, the code edit empty.
TEST_F(FactoryCommandsTest, TheAccessCodeDialogShowsItsTitlePromptAndButtonTexts) {
    QString title, prompt, code, okText, cancelText;
    answers->answerMessageBox(platform::kIdYes);
    answers->answerDialog([&](QDialog& dialog) {
        auto* password = dynamic_cast<PasswordDialog*>(&dialog);
        if (password == nullptr) return static_cast<int>(uikit::kDialogCancel);
        title = password->windowTitle();
        prompt = dynamic_cast<QPlainTextEdit*>(password->control(PasswordDialog::kPromptId))->toPlainText();
        code = dynamic_cast<QLineEdit*>(password->control(PasswordDialog::kCodeId))->text();
        okText = dynamic_cast<QPushButton*>(password->control(uikit::kIdOkButton))->text();
        cancelText = dynamic_cast<QPushButton*>(password->control(uikit::kIdCancelButton))->text();
        password->cancel();
        return static_cast<int>(uikit::kDialogCancel);
    });
    run(kCmdSetAsFactoryDefaults);
    ASSERT_EQ(answers->dialogsRun(), 1);
    EXPECT_EQ(title, "Enter Password");
    EXPECT_EQ(prompt, "Enter Password");
    EXPECT_EQ(code, "");
    EXPECT_EQ(okText, "OK");
    EXPECT_EQ(cancelText, "Cancel");
    EXPECT_TRUE(heard(*model).empty());
}

}  // namespace
}  // namespace fieldsetup::testing
