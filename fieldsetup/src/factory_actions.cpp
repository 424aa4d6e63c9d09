// The Factory menu's parameter file commands: the sensor's parameters backed
// up to a file and restored from one.
#include "factory_actions.h"

#include <QEventLoop>
#include <QTemporaryDir>

#include <cctype>

#include "language/string_ids.h"
#include "main_frame.h"
#include "platform/text_format.h"
#include "platform/whole_file.h"
#include "sensorlink/backup_file.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/outcome_text.h"
#include "sensorlink/parameter_file.h"
#include "sensorlink/tavrix_analog_backup_restore.h"
#include "uikit/message_event.h"
#include "uikit/modal_questions.h"
#include "uikit/progress_bar_dialog.h"
#include "uikit/string_resources.h"
#include "window_messages.h"

namespace fieldsetup {
namespace text = language::text;

namespace {

uikit::FileDialogQuestion parameterFileQuestion(QWidget* owner, bool save) {
    uikit::FileDialogQuestion question;
    question.owner = owner;
    question.save = save;
    question.defaultExtension = "dat";
    question.filter = uikit::loadString(text::kParameterFileFilter);
    question.options = uikit::kOfnHideReadOnly | (save ? uikit::kOfnOverwritePrompt : uikit::kOfnPathMustExist);
    return question;
}

// "Writing field ..." from "writing field ...".
std::string sentence(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::size_t backupFields() { return sensorlink::backupFieldSet().size(); }

// "Restore cancelled after 0 of 27 fields: nothing was written", or stopped.
std::string restoreEndedBeforeWriting(bool cancelled) {
    sensorlink::WriteAndStoreOutcome none;
    none.fieldsPlanned = backupFields();
    none.stopped = cancelled;
    none.kind = cancelled ? sensorlink::WriteAndStoreOutcome::Kind::Stored : sensorlink::WriteAndStoreOutcome::Kind::WriteFailed;
    return "Restore " + sensorlink::writeAndStoreOutcomeText(none);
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
    if (running_ != nullptr) running_->cancel();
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
    const TransferOutcome outcome = runTransfer(TavrixAnalogBackupRestore::kBackup, *path, text::kDownloadingParameters);
    using sensorlink::BackupEnd;
    // The step has moved past a field that failed.
    const int read = outcome.error == TavrixAnalogBackupRestore::kReadFailed ? outcome.step - 1 : outcome.step;
    const BackupEnd end = outcome.cancelled                                      ? BackupEnd::Cancelled
                          : outcome.error == TavrixAnalogBackupRestore::kNoError    ? BackupEnd::Complete
                          : outcome.error == TavrixAnalogBackupRestore::kOutOfStep ? BackupEnd::OutOfStep
                                                                                    : BackupEnd::Stopped;
    const std::string text =
        "Backup " + sensorlink::backupOutcomeText(end, static_cast<std::size_t>(read), backupFields(), *path);
    // A line lost meanwhile is reconnected, and communications established anew.
    window_.showOutcome(text, end == BackupEnd::Complete, device_.isCommMissing() == 1);
    if (outcome.cancelled)
        tell(text, platform::kMbOk | platform::kMbIconInformation);
    else
        tellTransferError(outcome.error);
}

void FactoryActions::restoreFromFile() {
    if (uikit::messageBoxById(text::kRestoreQuestion, platform::kMbYesNo | platform::kMbIconQuestion, &window_) !=
        platform::kIdYes)
        return;
    const auto path = uikit::fileDialog(parameterFileQuestion(&window_, false));
    if (!path) return;
    const CommandRun run(*this);
    // The file is read once, and whole, before anything goes to the sensor:
    // a file the restore would refuse is refused now, naming the line.
    std::string text;
    if (const int error = platform::readWholeFile(*path, sensorlink::kMaxBackupFileBytes, text); error != 0) {
        window_.showOutcome("Restore not started: " + *path + ": " +
                                platform::wholeFileErrorText(error, sensorlink::kMaxBackupFileBytes),
                            false, false);
        tell(uikit::loadString(text::kParameterSystemError), platform::kMbOk);
        return;
    }
    const sensorlink::BackupFileReading reading = sensorlink::readBackupText(text);
    if (!reading.accepted()) {
        window_.showOutcome("Restore not started: " + reading.problemText(), false, false);
        tell(uikit::loadString(text::kNotAParameterFile) + ":\n" + reading.problemText(), platform::kMbOk);
        return;
    }
    // The restore writes every field of the set, a field the file lacks with
    // the field table's value: a backup first reads those fields from the
    // sensor into the table, so they go back unchanged.
    if (!reading.missing.empty()) {
        QTemporaryDir folder;
        const TransferOutcome before =
            runTransfer(TavrixAnalogBackupRestore::kBackup, folder.path().toStdString() + "/sensor.dat",
                        text::kDownloadingParameters);
        if (before.cancelled || before.error != TavrixAnalogBackupRestore::kNoError) {
            const std::string ended = restoreEndedBeforeWriting(before.cancelled);
            window_.showOutcome(ended, false, device_.isCommMissing() == 1);
            if (before.cancelled)
                tell(ended, platform::kMbOk | platform::kMbIconInformation);
            else
                tellTransferError(before.error);
            return;
        }
    }
    tellRestoreOutcome(runTransfer(TavrixAnalogBackupRestore::kRestore, *path, text::kUploadingParameters, std::move(text)),
                       reading.values);
}

void FactoryActions::tellRestoreOutcome(const TransferOutcome& outcome, const sensorlink::FieldValues& fileValues) {
    if (outcome.error == TavrixAnalogBackupRestore::kSystemError) {
        tellTransferError(outcome.error);
        return;
    }
    if (outcome.error == TavrixAnalogBackupRestore::kNotABackupFile) {
        tell(uikit::loadString(text::kNotAParameterFile) + ":\n" + outcome.fileProblem, platform::kMbOk);
        return;
    }
    const sensorlink::WriteAndStoreOutcome& sequence = outcome.restore;
    std::string text = "Restore " + sensorlink::writeAndStoreOutcomeText(sequence);
    const bool lineLost = device_.isCommMissing() == 1;
    if (sensorlink::isComplete(sequence)) {
        // The sensor is read back: a field it did not take makes the
        // restore fall short of the file.
        // Not while the window closes: the close waits for nobody.
        if (const std::size_t differing = closeComing_ ? 0 : verifyRestore(fileValues); differing > 0) {
            text += ", but " + sensorlink::differencesHeadline("the file", differing, backupFields());
            window_.showOutcome(text, false, true);
        } else {
            window_.showOutcome(text, true, true);
        }
        // A window that closes establishes nothing.
        if (!closeComing_) uikit::postMessage(&window_, uikit::kWmCommand, kCmdEstablishCommunications);
        return;
    }
    // What was written now holds in the sensor: communications are
    // established anew (a lost line is, once it is back).
    const bool changed = sequence.stored() && sequence.fieldsWritten > 0;
    window_.showOutcome(text, false, changed || lineLost);
    if (sequence.stopped) {
        tell(text, platform::kMbOk | platform::kMbIconInformation);
    } else {
        // The request that failed, and why (the text names a failed bring-online).
        if (sequence.kind != sensorlink::WriteAndStoreOutcome::Kind::NotOnline)
            text += "\n" + sentence(sensorlink::exchangeFailureText("writing", sequence.field,
                                                                    failureText(sequence.failure)));
        tell(text, platform::kMbOk | platform::kMbIconWarning);
    }
    if (changed && !lineLost && !closeComing_)
        uikit::postMessage(&window_, uikit::kWmCommand, kCmdEstablishCommunications);
}

std::string FactoryActions::failureText(const sensorlink::RequestResult& failure) const {
    if (device_.isCommMissing() == 1) return "the line was lost";
    switch (failure.outcome) {
        case sensorlink::RequestOutcome::Done: return sensorlink::verdictText(failure.verdict);
        case sensorlink::RequestOutcome::PortClosed: return "the port is closed";
        case sensorlink::RequestOutcome::Abandoned: return "given up";
        case sensorlink::RequestOutcome::TimedOut: return "the device did not finish the request in time";
    }
    return "failed";
}

std::optional<sensorlink::FieldValues> FactoryActions::readSensorParameters() {
    // A backup into a file of its own; the file tells the values read. The
    // restore is done by then: a cancel only ends the check.
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/sensor.dat";
    const TransferOutcome outcome = runTransfer(TavrixAnalogBackupRestore::kBackup, path, text::kDownloadingParameters);
    if (outcome.cancelled) return std::nullopt;
    if (outcome.error != TavrixAnalogBackupRestore::kNoError) {
        tellTransferError(outcome.error);
        return std::nullopt;
    }
    std::string text;
    if (platform::readWholeFile(path, sensorlink::kMaxBackupFileBytes, text) == 0) {
        if (sensorlink::BackupFileReading reading = sensorlink::readBackupText(text); reading.accepted())
            return std::move(reading.values);
    }
    tell(uikit::loadString(text::kParameterSystemError), platform::kMbOk);
    return std::nullopt;
}

std::size_t FactoryActions::verifyRestore(const sensorlink::FieldValues& fileValues) {
    const auto sensorValues = readSensorParameters();
    if (!sensorValues) return 0;
    const auto differing = sensorlink::restoreDifferences(fileValues, *sensorValues);
    std::string differences;
    for (const auto& d : differing)
        differences += platform::formatTextOf("\nField $%02X: file %08X, sensor %08X", d.field, d.wanted, d.held);
    if (differing.empty()) return 0;
    tell("After the restore the sensor holds values that differ from the file:" + differences,
         platform::kMbOk | platform::kMbIconWarning);
    return differing.size();
}

void FactoryActions::tellTransferError(int error) {
    const bool fieldFailed =
        error == TavrixAnalogBackupRestore::kReadFailed || error == TavrixAnalogBackupRestore::kWriteFailed;
    if (fieldFailed && device_.isCommMissing() == 1) return;
    switch (error) {
        case TavrixAnalogBackupRestore::kNoError: break;
        case TavrixAnalogBackupRestore::kNotABackupFile:
            tell(uikit::loadString(text::kNotAParameterFile), platform::kMbOk);
            break;
        case TavrixAnalogBackupRestore::kReadFailed: tell(uikit::loadString(text::kParameterReadError), platform::kMbOk); break;
        case TavrixAnalogBackupRestore::kWriteFailed:
            tell(uikit::loadString(text::kParameterWriteError), platform::kMbOk);
            break;
        case TavrixAnalogBackupRestore::kOutOfStep:
            tell("Backup " + sensorlink::backupOutcomeText(sensorlink::BackupEnd::OutOfStep, 0, 0, {}),
                 platform::kMbOk | platform::kMbIconWarning);
            break;
        default: tell(uikit::loadString(text::kParameterSystemError), platform::kMbOk); break;
    }
}

FactoryActions::TransferOutcome FactoryActions::runTransfer(int mode, const std::string& path, int messageId,
                                                            std::string restoreText) {
    // The loop outlives the dialog, whose destruction drops the
    // notifications still on their way.
    QEventLoop waitForEnd;
    bool ended = false;
    uikit::ProgressBarDialog progress(&window_);
    TavrixAnalogBackupRestore transfer(&device_);
    progress.setMessage(uikit::loadString(messageId));
    progress.setCancelButtonText(text::kCancel);
    progress.setDialogTitleText(text::kCommunicationProgress);
    progress.setFullScale(transfer.getMaxSteps());
    // Each notification of the transfer thread comes to this thread, in
    // order: one step of the bar per field, and the end ends the wait.
    const auto post = uikit::threadPosterFor(&progress);
    transfer.setObserver([post, &progress, &waitForEnd, &ended](const sensorlink::TransferProgress& told) {
        post([told, &progress, &waitForEnd, &ended] {
            if (!told.finished) {
                progress.step();
                return;
            }
            ended = true;
            waitForEnd.quit();
        });
    });
    progress.setCancelObserver([&transfer] { transfer.cancel(); });
    // The window stays alive while the transfer runs, but nothing else starts
    // on the device meanwhile: the menu and the views are greyed, and the
    // window's messages are held back (the caller holds them) until the
    // command has told its end. A close that comes meanwhile cancels it.
    window_.setInputEnabled(false);
    running_ = &transfer;
    const int started = mode == TavrixAnalogBackupRestore::kRestore ? transfer.executeRestoreOf(std::move(restoreText))
                                                                     : transfer.execute(mode, path);
    // A close that came while the command asked its questions.
    if (closeComing_) transfer.cancel();
    // A thread that cannot start leaves the run finished with code 1 and
    // tells nothing.
    if (started == TavrixAnalogBackupRestore::kNoError && !ended) waitForEnd.exec();
    running_ = nullptr;
    // The transfer goes before the dialog does.
    progress.setCancelObserver({});
    window_.setInputEnabled(true);
    return {transfer.getLastError(), transfer.wasCancelled(), transfer.getStep(), transfer.fileProblem(),
            transfer.restoreOutcome()};
}

}  // namespace fieldsetup
