/*
 * Runs backup and restore through the sensor library's backup and restore engine on the session's
 * device. runEngine serves both commands: it installs an observer that feeds a mailbox, starts the
 * engine through a callback, draws the progress bar from what the mailbox holds, and turns an
 * interrupt into a single engine.cancel(). Each command then reads the engine's last error and
 * only after that whether it was cancelled, so a failed exchange outranks an interrupt. runRestore
 * reads the fields the file lacks before the engine exists, so a failed read leaves the sensor
 * unwritten.
 */
#include "transfer_commands.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "exchange_failure.h"
#include "progress_mailbox.h"
#include "sensorlink/echoed_argument.h"
#include "sensorlink/outcome_text.h"
#include "sensorlink/tavrix_analog_backup_restore.h"

namespace tavrix {
namespace {

using Engine = TavrixAnalogBackupRestore;

// The longest the tool waits for the engine's next notification before it
// looks for an interrupt.
constexpr std::chrono::milliseconds kInterruptLook{100};

// Starts the engine's run and waits for its end, drawing each field it
// tells; an interrupt cancels it, and it still ends its own way. Returns
// whether it was cancelled, or nothing when it could not start.
std::optional<bool> runEngine(Engine& engine, const std::function<int()>& start, const char* label,
                              ProgressBar& progress, const platform::InterruptWait& interrupted) {
    // Holds the engine's notifications until the loop below takes them; the observer only tells
    // it, so all drawing happens in this function's loop.
    ProgressMailbox<sensorlink::TransferProgress> told;
    engine.setObserver([&told](const sensorlink::TransferProgress& now) {
        told.tell(now);
        // The notification marked finished ends the mailbox, and that end is the loop's only way
        // out.
        if (now.finished) told.end();
    });
    // Any result other than kNoError means the run never began; nullopt lets the caller tell this
    // apart from a run that ended, cancelled or not.
    if (start() != Engine::kNoError) return std::nullopt;
    // Read once, after start; with 27 steps, step 5 draws "5/27 fields".
    const auto steps = static_cast<std::size_t>(engine.getMaxSteps());
    const auto draw = [&](std::size_t step) {
        progress.show(progressLine(label, step, steps, std::to_string(step) + "/" + std::to_string(steps) + " fields"));
    };
    draw(0);
    bool cancelled = false;
    for (;;) {
        // Waits at most kInterruptLook, so an interrupt is seen within about 100 ms even while the
        // engine is silent; taken.latest holds only the newest progress, and older notifications
        // are never drawn.
        const auto taken = told.take(kInterruptLook);
        if (taken.latest) draw(static_cast<std::size_t>(taken.latest->step));
        // The break comes after drawing, so the last step shown is the one in the final
        // notification.
        if (taken.ended) break;
        // The interrupt is polled without waiting, and cancel() is called only once; the loop
        // keeps running until the engine reports that it finished, so the engine closes its own
        // work.
        if (!cancelled && interrupted(std::chrono::milliseconds(0))) {
            engine.cancel();
            cancelled = true;
        }
    }
    progress.finish();
    return cancelled;
}

ExitCode cannotStart(std::ostream& err) {
    err << "tavrix: cannot start the transfer thread\n";
    return kExitExchangeFailed;
}

ExitCode unexpected(std::ostream& err, const char* command, int code) {
    err << "tavrix: " << command << " failed with error code " << code << "\n";
    return kExitExchangeFailed;
}

}  // namespace

ExitCode runBackup(SensorSession& session, const std::string& file, std::ostream& out, std::ostream& err,
                   ProgressBar& progress, const platform::InterruptWait& interrupted) {
    Engine engine(&session.device());
    std::error_code ec;
    // Checked before the engine runs, to word how the file was left: symlink_status counts a link
    // that leads nowhere as existing, and an error reported through ec counts as absent.
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
    const auto cancelled = runEngine(
        engine, [&] { return engine.execute(Engine::kBackup, file); }, "backup", progress, interrupted);
    // Only a nullopt lands here, meaning start() failed; a false value is an ordinary end.
    if (!cancelled) return cannotStart(err);
    const auto planned = static_cast<std::size_t>(engine.getMaxSteps());
    switch (const int code = engine.getLastError()) {
        case Engine::kNoError: break;
        case Engine::kReadFailed:
            // The engine names the field that failed; the session supplies the text of the
            // failure.
            reportExchangeFailure(err, "reading", static_cast<uint8_t>(engine.getFailedField()), session.failureText());
            // The step has moved past the field that failed.
            err << "tavrix: backup "
                << sensorlink::backupOutcomeText(sensorlink::BackupEnd::Stopped,
                                                 static_cast<std::size_t>(engine.getStep() - 1), planned, file)
                << "; " << sensorlink::echoedFileName(file) << (existed ? " was left as it was\n" : " was not created\n");
            return kExitExchangeFailed;
        case Engine::kOutOfStep:
            err << "tavrix: backup " << sensorlink::backupOutcomeText(sensorlink::BackupEnd::OutOfStep, 0, planned, file)
                << "; " << file << (existed ? " was left as it was\n" : " was not created\n");
            return kExitExchangeFailed;
        case Engine::kSystemError:
            // The folder took a file when the backup began; it no longer does.
            err << "tavrix: cannot write backup file " << sensorlink::echoedFileName(file) << ": "
                << (engine.getSystemError() != 0 ? std::strerror(engine.getSystemError()) : "it could not be created or replaced")
                << " (all fields were read from the sensor; nothing was written)\n";
            // Every field was read and only the file could not be made, so this ends with the
            // usage exit code rather than an exchange failure.
            return kExitUsage;
        default: return unexpected(err, "backup", code);
    }
    // Looked at only after the switch has let kNoError through; a run that failed while being
    // cancelled reports its error instead.
    if (engine.wasCancelled()) {
        err << "tavrix: backup "
            << sensorlink::backupOutcomeText(sensorlink::BackupEnd::Cancelled,
                                             static_cast<std::size_t>(engine.getStep()), planned, file)
            << "; " << sensorlink::echoedFileName(file) << (existed ? " was left as it was\n" : " was not created\n");
        return kExitInterrupted;
    }
    // A complete backup reports all planned steps as done.
    out << "backup " << sensorlink::backupOutcomeText(sensorlink::BackupEnd::Complete, planned, planned, file) << "\n";
    return kExitSuccess;
}

ExitCode runRestore(SensorSession& session, const InputFile& file, const std::vector<uint8_t>& keepFromSensor,
                    std::ostream& out, std::ostream& err, ProgressBar& progress, const platform::InterruptWait& interrupted) {
    // The engine writes the field table's value of every field the file
    // lacks: a read puts the sensor's own value there.
    for (const uint8_t field : keepFromSensor) {
        // Each read goes through the session before the engine is built; the first failure stops
        // the restore with the sensor untouched.
        const ExchangeResult read = session.read(field);
        if (!read.ok) {
            reportExchangeFailure(err, "reading", field, read.failure);
            err << "tavrix: restore stopped before any field was written\n";
            return kExitExchangeFailed;
        }
        // Polled after every read, so an interrupt among many kept fields ends the restore before
        // anything is written.
        if (interrupted(std::chrono::milliseconds(0))) {
            err << "tavrix: restore interrupted before any field was written\n";
            return kExitInterrupted;
        }
    }
    Engine engine(&session.device());
    const auto cancelled =
        runEngine(engine, [&] { return engine.executeRestoreOf(file.text); }, "restore", progress, interrupted);
    if (!cancelled) return cannotStart(err);
    // Taken before the switch because the write failure and both normal endings use it.
    const sensorlink::WriteAndStoreOutcome outcome = engine.restoreOutcome();
    switch (const int code = engine.getLastError()) {
        case Engine::kNoError: break;
        // The text passed the same reader before the sensor was touched.
        case Engine::kNotABackupFile:
            err << "tavrix: " << sensorlink::echoedFileName(file.path) << " is not a backup file: " << engine.fileProblem() << "\n";
            return kExitUsage;
        case Engine::kWriteFailed:
            reportExchangeFailure(err, "writing", outcome.field, session.failureOf(outcome.failure));
            err << "tavrix: restore " << sensorlink::writeAndStoreOutcomeText(outcome, session.lineLost()) << "\n";
            return kExitExchangeFailed;
        default: return unexpected(err, "restore", code);
    }
    if (engine.wasCancelled()) {
        err << "tavrix: restore " << sensorlink::writeAndStoreOutcomeText(outcome) << "\n";
        return kExitInterrupted;
    }
    out << "restore " << sensorlink::writeAndStoreOutcomeText(outcome);
    // The count is added only when fields were kept, e.g. " (3 of them, missing from F, with the
    // sensor's own values)".
    if (!keepFromSensor.empty())
        out << " (" << keepFromSensor.size() << " of them, missing from " << sensorlink::echoedFileName(file.path) << ", with the sensor's own values)";
    out << "\n";
    return kExitSuccess;
}

}  // namespace tavrix
