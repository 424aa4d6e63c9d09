// The backup-settings segment run by the host's sequencing against the
// simulated sensor: the file a complete backup writes, and the warning that
// a failed or cancelled one leaves, naming what happened.
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "plugin/tavrix_analog_backup_settings_test_segment.h"
#include "segment_fixture.h"
#include "sensorlink/backup_file.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Segment = TavrixAnalogBackupSettingsTestSegment;

class BackupSegmentTest : public SegmentFixture {
protected:
    void SetUp() override {
        SegmentFixture::SetUp();
        bringSensorOnline();
        VariableManager::instance()->addTextVariable("SerialNumber", "12345678");
        // The segment's path is the temporary folder itself, reached through an empty file name.
        // The serial number comes from the SerialNumber variable, which is given to the segment by
        // name.
        backup.setPath(folder.file(""));
        backup.setSerialNumberVariable("SerialNumber");
    }
    // This is where a backup for serial 12345678 is expected to land. The failure tests also put a
    // directory or an older file at this path before the run.
    std::string backupFile() const { return folder.file("12345678.DAT"); }
    // Gives the outcome text of each segment in run order. A run of the backup and "After"
    // therefore compares against a pair such as "next", "next".
    std::vector<std::string> outcomes(const testkit::SequenceReport& report) const {
        std::vector<std::string> texts;
        for (const auto& s : report.segments) texts.push_back(testkit::outcomeText(s.outcome));
        return texts;
    }

    testsupport::TempDir folder;
    Segment backup;
    // This segment runs second in every test, so the outcome list shows whether sequencing went on
    // past the backup.
    PassingSegment after;
};

TEST_F(BackupSegmentTest, ACompleteBackupWritesTheFileAndLeavesNoWarning) {
    // Field 0x1C is set to 2000. The file must carry it as 1C:000007D0, which is 2000 (0x7D0)
    // written as eight hex digits after the field number and a colon.
    model->setStoredField(0x1C, 2000);
    const auto report = run({{"Backup", &backup}, {"After", &after}});

    ASSERT_TRUE(report.valid) << report.invalidError;
    EXPECT_THAT(outcomes(report), ElementsAre("next", "next"));
    const std::string written = testsupport::TempDir::read(backupFile());
    // rfind with a start position of 0 returns 0 only when the text begins with the header
    // followed by CRLF. So this checks that the header is the file's first line.
    EXPECT_EQ(written.rfind(std::string(sensorlink::kBackupFileHeader) + "\r\n", 0), 0u) << written;
    EXPECT_NE(written.find("1C:000007D0\r\n"), std::string::npos) << written;
    EXPECT_THAT(warnings(), IsEmpty());
    EXPECT_EQ(testStatus(), 0.0);
}

// Each failure case sets the sensor faults to simulate and says whether a directory takes the
// backup file's name or Cancel is pressed. It also holds the expected warning text built from the
// file's path, and whether a failure message box is expected and confirmed.
struct BackupFailure {
    const char* name;
    simulator::FaultSettings faults;
    bool fileNameTakenByAFolder;
    bool cancelled;  // the operator presses Cancel in the progress window
    // The warning after "Abort in TavrixAnalogBackupSettingsTestSegment : ",
    // for the backup file's path.
    std::function<std::string(const std::string& file)> warning;
    bool operatorAsked;  // the failure box, which the operator confirms
};

// Returns faults under which the sensor refuses only the one given field.
simulator::FaultSettings refusing(uint8_t field) {
    simulator::FaultSettings f;
    f.refusedFields = {field};
    return f;
}
// Slow replies keep a backup going until Cancel comes.
simulator::FaultSettings slow() {
    simulator::FaultSettings f;
    f.replyDelayMs = 100;
    return f;
}

class BackupFailureTest : public BackupSegmentTest, public ::testing::WithParamInterface<BackupFailure> {
protected:
    // Presses Cancel in the progress window as soon as there is one.
    void cancelWhenShown() {
        // The timer polls every 10 ms because the progress window exists only once the backup is
        // running. It stops after the first click, so Cancel is pressed once.
        cancelTimer_.setInterval(10);
        QObject::connect(&cancelTimer_, &QTimer::timeout, [this] {
            if (uikit::ProgressBarDialog* progress = backup.progressWindow()) {
                progress->cancelButton()->click();
                cancelTimer_.stop();
            }
        });
        cancelTimer_.start();
    }

private:
    QTimer cancelTimer_;
};

// Every failure still lets the sequence go on to "After". It leaves exactly one warning and a
// status of 30.0, where a complete backup leaves 0.0.
TEST_P(BackupFailureTest, IsAWarningNamingWhatHappenedAndKeepsAnOlderFile) {
    const BackupFailure& c = GetParam();
    model->setFaults(c.faults);
    // A directory at the file's path makes the write fail. Otherwise an earlier backup is placed
    // there so the test can check that it survives.
    if (c.fileNameTakenByAFolder)
        std::filesystem::create_directory(backupFile());
    else
        folder.write("12345678.DAT", "the last good backup");
    if (c.cancelled) cancelWhenShown();
    // Queues an OK answer for the single failure box. The cancel case queues none and expects
    // none.
    if (c.operatorAsked) answers->answerMessageBox(platform::kIdOk);

    const auto report = run({{"Backup", &backup}, {"After", &after}});

    ASSERT_TRUE(report.valid) << report.invalidError;
    EXPECT_THAT(outcomes(report), ElementsAre("next", "next"));
    EXPECT_THAT(warnings(),
                ElementsAre("Abort in TavrixAnalogBackupSettingsTestSegment : " + c.warning(backupFile())));
    EXPECT_EQ(testStatus(), 30.0);
    const std::vector<std::string> asked =
        c.operatorAsked ? std::vector<std::string>{Segment::kBackupFailedMessage} : std::vector<std::string>{};
    EXPECT_EQ(answers->messageBoxTexts(), asked);
    // When a directory takes the file's place there is no earlier content to compare.
    if (!c.fileNameTakenByAFolder) {
        EXPECT_EQ(testsupport::TempDir::read(backupFile()), "the last good backup");
    }
}

// Builds a warning as the segment's failure message, a colon and the reason. For example, "x"
// gives kBackupFailedMessage + ": x".
std::string failedBecause(const std::string& reason) { return std::string(Segment::kBackupFailedMessage) + ": " + reason; }

// The three cases, each named by its name field. A refused field 0x05 fails before any file is
// written. A directory in the file's place fails the write. A cancel during slow replies reports
// that the file is as it was, and only the first two ask the operator.
INSTANTIATE_TEST_SUITE_P(
    Backup, BackupFailureTest,
    ::testing::Values(
        BackupFailure{"AFieldTheSensorRefuses", refusing(0x05), false, false,
                      [](const std::string&) { return failedBecause("field $05 could not be read; no file written"); },
                      true},
        BackupFailure{"AFileThatCannotBeWritten", {}, true, false,
                      [](const std::string& file) { return failedBecause(file + " could not be written"); }, true},
        BackupFailure{"TheOperatorsCancel", slow(), false, true,
                      [](const std::string& file) {
                          return "Backup cancelled: no file written (" + file + " is as it was)";
                      },
                      false}),
    [](const ::testing::TestParamInfo<BackupFailure>& info) { return std::string(info.param.name); });

}  // namespace
