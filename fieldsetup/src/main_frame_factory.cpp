// The Factory menu's parameter file commands: the sensor's parameters backed
// up to a file and restored from one, driven by the backup object on its own
// thread while a progress window shows how far it got and offers a cancel.
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>

#include "basekit/message_dispatch.h"
#include "main_frame.h"
#include "platform/text_format.h"
#include "sensorlink/tavrix_analog_backup_restore.h"
#include "uikit/modal_questions.h"
#include "uikit/progress_bar_dialog.h"
#include "uikit/string_resources.h"
#include "window_messages.h"

namespace fieldsetup {
namespace {
constexpr int kParameterFileFilter = 219;
constexpr int kCancelText = 107;
constexpr int kProgressTitle = 243;
constexpr int kDownloadingMessage = 220;
constexpr int kUploadingMessage = 225;
constexpr int kRestoreQuestion = 224;
constexpr int kSystemErrorText = 221;
constexpr int kNotAParameterFileText = 222;
constexpr int kReadErrorText = 223;
constexpr int kWriteErrorText = 226;
constexpr unsigned long kProgressLookMs = 50;

uikit::FileDialogQuestion parameterFileQuestion(QWidget* owner, bool save) {
    uikit::FileDialogQuestion question;
    question.owner = owner;
    question.save = save;
    question.defaultExtension = "dat";
    question.filter = uikit::loadString(kParameterFileFilter);
    question.options = uikit::kOfnHideReadOnly | (save ? uikit::kOfnOverwritePrompt : uikit::kOfnPathMustExist);
    return question;
}
}  // namespace

void MainFrame::backupToFile() {
    const auto path = uikit::fileDialog(parameterFileQuestion(this, true));
    if (!path) return;
    switch (runTransfer(TavrixAnalogBackupRestore::kBackup, *path, kDownloadingMessage).error) {
        case TavrixAnalogBackupRestore::kSystemError: uikit::messageBoxById(kSystemErrorText, platform::kMbOk, this); break;
        case TavrixAnalogBackupRestore::kNotABackupFile:
            uikit::messageBoxById(kNotAParameterFileText, platform::kMbOk, this);
            break;
        case TavrixAnalogBackupRestore::kReadFailed: uikit::messageBoxById(kReadErrorText, platform::kMbOk, this); break;
        default: break;
    }
}

void MainFrame::restoreFromFile() {
    if (uikit::messageBoxById(kRestoreQuestion, platform::kMbYesNo | platform::kMbIconQuestion, this) !=
        platform::kIdYes)
        return;
    const auto path = uikit::fileDialog(parameterFileQuestion(this, false));
    if (!path) return;
    // The restore writes every field of the set with the field table's value.
    // For a field the file lacks that is whatever the table holds, 0 for a
    // field never read, so such fields are read from the sensor first and go
    // back to it unchanged. A file that cannot be read is left to the restore
    // to report.
    const auto fileValues = sensorlink::readParameterFile(*path);
    if (fileValues && sensorlink::lacksBackupFields(*fileValues) && !readSensorParameters()) return;
    const TransferOutcome outcome = runTransfer(TavrixAnalogBackupRestore::kRestore, *path, kUploadingMessage);
    switch (outcome.error) {
        case TavrixAnalogBackupRestore::kNoError:
            // A cancelled restore wrote only part of the file: nothing to compare.
            if (fileValues && !outcome.cancelled) verifyRestore(*fileValues);
            uikit::postMessage(this, uikit::kWmCommand, kCmdEstablishCommunications);
            break;
        case TavrixAnalogBackupRestore::kSystemError: uikit::messageBoxById(kSystemErrorText, platform::kMbOk, this); break;
        case TavrixAnalogBackupRestore::kNotABackupFile:
            uikit::messageBoxById(kNotAParameterFileText, platform::kMbOk, this);
            break;
        case TavrixAnalogBackupRestore::kWriteFailed: uikit::messageBoxById(kWriteErrorText, platform::kMbOk, this); break;
        default: break;  // a read error belongs to a backup
    }
}

std::optional<sensorlink::FieldValues> MainFrame::readSensorParameters() {
    // A backup into a file of its own reads every field of the set into the
    // field table; the file tells the values read.
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/sensor.dat";
    const TransferOutcome outcome = runTransfer(TavrixAnalogBackupRestore::kBackup, path, kDownloadingMessage);
    if (outcome.cancelled) return std::nullopt;
    switch (outcome.error) {
        case TavrixAnalogBackupRestore::kNoError: break;
        case TavrixAnalogBackupRestore::kReadFailed:
            uikit::messageBoxById(kReadErrorText, platform::kMbOk, this);
            return std::nullopt;
        default: uikit::messageBoxById(kSystemErrorText, platform::kMbOk, this); return std::nullopt;
    }
    auto values = sensorlink::readParameterFile(path);
    if (!values) uikit::messageBoxById(kSystemErrorText, platform::kMbOk, this);
    return values;
}

void MainFrame::verifyRestore(const sensorlink::FieldValues& fileValues) {
    const auto sensorValues = readSensorParameters();
    if (!sensorValues) return;
    std::string differences;
    for (const auto& d : sensorlink::restoreDifferences(fileValues, *sensorValues))
        differences += platform::formatTextOf("\nField $%02X: file %08X, sensor %08X", d.field, d.wanted, d.held);
    if (differences.empty()) return;
    uikit::messageBox("After the restore the sensor holds values that differ from the file:" + differences,
                      platform::kMbOk | platform::kMbIconWarning, this);
}

MainFrame::TransferOutcome MainFrame::runTransfer(int mode, const std::string& path, int messageId) {
    uikit::ProgressBarDialog progress(this);
    TavrixAnalogBackupRestore transfer(device_);
    progress.setMessage(uikit::loadString(messageId));
    progress.setCancelButtonText(kCancelText);
    progress.setDialogTitleText(kProgressTitle);
    progress.setFullScale(transfer.getMaxSteps());
    // The window stays alive while the transfer runs, but nothing else starts
    // on the device meanwhile: the menu and the views are greyed, and the
    // window's messages are held back as during a pause, to be handled once
    // the transfer has ended.
    menuBar()->setEnabled(false);
    client_->setEnabled(false);
    ++pauses_;
    transfer.execute(mode, path);  // a thread that cannot start leaves the run finished with code 1
    int lastStep = 0;
    while (transfer.isFinished() == 0) {
        basekitProcessDelay(kProgressLookMs);
        // One step of the bar per change seen, however far the step moved.
        if (const int now = transfer.getStep(); now != lastStep) {
            lastStep = now;
            progress.step();
        }
        if (progress.getCancelFlag() == 1) transfer.cancel();
    }
    client_->setEnabled(true);
    menuBar()->setEnabled(true);
    --pauses_;
    const TransferOutcome outcome{transfer.getLastError(), progress.getCancelFlag() == 1};
    // Messages that came meanwhile run after this command, as they would
    // have after a pause.
    QTimer::singleShot(0, this, [this] { drainHeldBack(); });
    return outcome;
}

}  // namespace fieldsetup
