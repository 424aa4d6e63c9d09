// The Factory menu's parameter file commands: the sensor's parameters backed
// up to a file and restored from one.
#include "factory_actions.h"

#include <QTemporaryDir>


#include "basekit/message_dispatch.h"
#include "main_frame.h"
#include "platform/text_format.h"
#include "sensorlink/field_catalogue.h"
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
constexpr const char* kBackupCancelledText = "Backup cancelled: no file written";
constexpr const char* kRestoreCancelledText = "Restore cancelled: %d of %d fields written and stored in the sensor";
constexpr const char* kRestoreCancelledBeforeWritingText = "Restore cancelled: no field written";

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

FactoryActions::FactoryActions(MainFrame& window, TavrixAnalogSerialDevice& device, ConnectionSupervisor& supervisor,
                               RequestRouter& router)
    : window_(window), device_(device), supervisor_(supervisor), router_(router) {}

FactoryActions::CommandRun::CommandRun(FactoryActions& actions) : actions_(actions), hold_(actions.router_) {
    actions_.commandRunning_ = true;
    actions_.closeComing_ = false;
}

FactoryActions::CommandRun::~CommandRun() { actions_.commandRunning_ = false; }

void FactoryActions::closeComing() {
    if (commandRunning_) closeComing_ = true;
}

void FactoryActions::tell(const std::string& text, unsigned flags) {
    if (!closeComing_) {
        uikit::messageBox(text, flags, &window_);
        return;
    }
    window_.postStatusText(text);
    device_.getCommunicationsLog()->append(text);
}

void FactoryActions::backupToFile() {
    const auto path = uikit::fileDialog(parameterFileQuestion(&window_, true));
    if (!path) return;
    const CommandRun run(*this);
    const TransferOutcome outcome = runTransfer(TavrixAnalogBackupRestore::kBackup, *path, kDownloadingMessage);
    if (outcome.cancelled)
        tell(kBackupCancelledText, platform::kMbOk | platform::kMbIconInformation);
    else
        tellTransferError(outcome.error);
}

void FactoryActions::restoreFromFile() {
    if (uikit::messageBoxById(kRestoreQuestion, platform::kMbYesNo | platform::kMbIconQuestion, &window_) !=
        platform::kIdYes)
        return;
    const auto path = uikit::fileDialog(parameterFileQuestion(&window_, false));
    if (!path) return;
    const CommandRun run(*this);
    // The restore writes every field of the set, a field the file lacks with
    // the field table's value: a backup first reads those fields from the
    // sensor into the table, so they go back unchanged. A file that cannot be
    // read is left to the restore to report.
    const auto fileValues = sensorlink::readParameterFile(*path);
    if (fileValues && sensorlink::lacksBackupFields(*fileValues)) {
        QTemporaryDir folder;
        if (!backupSensorInto(folder.path().toStdString() + "/sensor.dat", kRestoreCancelledBeforeWritingText)) return;
    }
    const TransferOutcome outcome = runTransfer(TavrixAnalogBackupRestore::kRestore, *path, kUploadingMessage);
    if (outcome.error != TavrixAnalogBackupRestore::kNoError) {
        tellTransferError(outcome.error);
        return;
    }
    if (outcome.cancelled) {
        const std::string text =
            outcome.fieldsWritten == 0
                ? std::string(kRestoreCancelledBeforeWritingText)
                : platform::formatTextOf(kRestoreCancelledText, outcome.fieldsWritten,
                                         static_cast<int>(sensorlink::backupFieldSet().size()));
        tell(text, platform::kMbOk | platform::kMbIconInformation);
        // Nothing changed in the sensor: nothing to establish anew.
        if (outcome.fieldsWritten == 0) return;
    } else if (fileValues && !closeComing_) {
        verifyRestore(*fileValues);
    }
    // A window that closes establishes nothing.
    if (!closeComing_) uikit::postMessage(&window_, uikit::kWmCommand, kCmdEstablishCommunications);
}

bool FactoryActions::backupSensorInto(const std::string& path, const char* cancelledText) {
    const TransferOutcome outcome = runTransfer(TavrixAnalogBackupRestore::kBackup, path, kDownloadingMessage);
    if (outcome.cancelled) {
        if (cancelledText != nullptr) tell(cancelledText, platform::kMbOk | platform::kMbIconInformation);
        return false;
    }
    if (outcome.error != TavrixAnalogBackupRestore::kNoError) {
        tellTransferError(outcome.error);
        return false;
    }
    return true;
}

std::optional<sensorlink::FieldValues> FactoryActions::readSensorParameters() {
    // A backup into a file of its own; the file tells the values read. The
    // restore is done by then: a cancel only ends the check.
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/sensor.dat";
    if (!backupSensorInto(path, nullptr)) return std::nullopt;
    auto values = sensorlink::readParameterFile(path);
    if (!values) tell(uikit::loadString(kSystemErrorText), platform::kMbOk);
    return values;
}

void FactoryActions::verifyRestore(const sensorlink::FieldValues& fileValues) {
    const auto sensorValues = readSensorParameters();
    if (!sensorValues) return;
    std::string differences;
    for (const auto& d : sensorlink::restoreDifferences(fileValues, *sensorValues))
        differences += platform::formatTextOf("\nField $%02X: file %08X, sensor %08X", d.field, d.wanted, d.held);
    if (differences.empty()) return;
    tell("After the restore the sensor holds values that differ from the file:" + differences,
         platform::kMbOk | platform::kMbIconWarning);
}

void FactoryActions::tellTransferError(int error) {
    const bool fieldFailed =
        error == TavrixAnalogBackupRestore::kReadFailed || error == TavrixAnalogBackupRestore::kWriteFailed;
    if (fieldFailed && device_.isCommMissing() == 1) return;
    switch (error) {
        case TavrixAnalogBackupRestore::kNoError: break;
        case TavrixAnalogBackupRestore::kNotABackupFile:
            tell(uikit::loadString(kNotAParameterFileText), platform::kMbOk);
            break;
        case TavrixAnalogBackupRestore::kReadFailed: tell(uikit::loadString(kReadErrorText), platform::kMbOk); break;
        case TavrixAnalogBackupRestore::kWriteFailed: tell(uikit::loadString(kWriteErrorText), platform::kMbOk); break;
        default: tell(uikit::loadString(kSystemErrorText), platform::kMbOk); break;
    }
}

FactoryActions::TransferOutcome FactoryActions::runTransfer(int mode, const std::string& path, int messageId) {
    uikit::ProgressBarDialog progress(&window_);
    TavrixAnalogBackupRestore transfer(&device_);
    progress.setMessage(uikit::loadString(messageId));
    progress.setCancelButtonText(kCancelText);
    progress.setDialogTitleText(kProgressTitle);
    progress.setFullScale(transfer.getMaxSteps());
    // The window stays alive while the transfer runs, but nothing else starts
    // on the device meanwhile: the menu and the views are greyed, and the
    // window's messages are held back (the caller holds them) until the
    // command has told its end.
    window_.setInputEnabled(false);
    transfer.execute(mode, path);  // a thread that cannot start leaves the run finished with code 1
    int lastStep = 0;
    while (transfer.isFinished() == 0) {
        basekitProcessDelay(kProgressLookMs);
        // One step of the bar per change seen, however far the step moved.
        if (const int now = transfer.getStep(); now != lastStep) {
            lastStep = now;
            progress.step();
        }
        if (progress.getCancelFlag() == 1 || closeComing_) transfer.cancel();
    }
    window_.setInputEnabled(true);
    return {transfer.getLastError(), transfer.wasCancelled(), transfer.fieldsWritten()};
}

}  // namespace fieldsetup
