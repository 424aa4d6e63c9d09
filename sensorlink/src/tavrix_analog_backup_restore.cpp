#include "sensorlink/tavrix_analog_backup_restore.h"

#include "platform/atomic_file.h"
#include "platform/whole_file.h"
#include "sensorlink/backup_file.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/in_step_pass.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "sensorlink/write_and_store_sequence.h"

namespace {
bool isStore(const sensorlink::DeviceRequest& request) {
    return request.kind == sensorlink::DeviceRequest::Kind::Write && request.field == sensorlink::field::kSaveUserSpace;
}
}  // namespace

TavrixAnalogBackupRestore::TavrixAnalogBackupRestore(TavrixAnalogSerialDevice* d)
    : device(d), requester_(d->requestRunner(), transferPolicy()) {}

sensorlink::RequestPolicy TavrixAnalogBackupRestore::transferPolicy() {
    sensorlink::RequestPolicy policy = sensorlink::RequestPolicy::run(kTriesPerField);
    // A cancel ends the tries of a field (a restore's write under way is not
    // abandoned, but not tried again); the store keeps its tries, for what
    // was written is stored.
    policy.keepTrying = [this](const sensorlink::DeviceRequest& request) { return !cancelled_ || isStore(request); };
    return policy;
}

TavrixAnalogBackupRestore::~TavrixAnalogBackupRestore() {
    cancelled_ = true;
    requester_.cancel();
    if (transferThread.joinable()) transferThread.join();
}

void TavrixAnalogBackupRestore::setObserver(sensorlink::TransferObserver observer) {
    if (transferThread.joinable()) transferThread.join();
    observer_ = std::move(observer);
}

int TavrixAnalogBackupRestore::getMaxSteps() const { return static_cast<int>(sensorlink::backupFieldSet().size()); }

std::string TavrixAnalogBackupRestore::fileProblem() const { return isFinished() ? fileProblem_ : std::string(); }

sensorlink::WriteAndStoreOutcome TavrixAnalogBackupRestore::restoreOutcome() const {
    return isFinished() ? restoreOutcome_ : sensorlink::WriteAndStoreOutcome{};
}

void TavrixAnalogBackupRestore::cancel() {
    cancelled_ = true;
    if (mode == kBackup) requester_.cancel();
}

int TavrixAnalogBackupRestore::execute(int runMode, const std::string& file) {
    return start(runMode, file, std::nullopt);
}

int TavrixAnalogBackupRestore::executeRestoreOf(std::string text) { return start(kRestore, {}, std::move(text)); }

int TavrixAnalogBackupRestore::start(int runMode, const std::string& file, std::optional<std::string> text) {
    if (transferThread.joinable()) transferThread.join();
    lastError = kNoError;
    systemError_ = 0;
    mode = runMode;
    fileName = file;
    restoreText_ = std::move(text);
    cancelled_ = false;
    endedByCancel_ = false;
    requester_.resume();
    step = 0;
    failedField = -1;
    fieldsWritten_ = 0;
    fileProblem_.clear();
    restoreOutcome_ = {};
    running = 1;
    try {
        transferThread = std::thread([this] { threadProc(); });
    } catch (const std::system_error&) {
        lastError = kSystemError;
        running = 0;
        return kSystemError;
    }
    // Not lastError: the run may already have ended with its own code.
    return kNoError;
}

void TavrixAnalogBackupRestore::threadProc() {
    if (mode == kBackup)
        backup();
    else
        restore();
    running = 0;
    if (observer_) observer_({step.load(), getMaxSteps(), true, lastError.load(), endedByCancel_.load()});
}

void TavrixAnalogBackupRestore::setStep(int fields) {
    if (step.exchange(fields) != fields && observer_) observer_({fields, getMaxSteps(), false, 0, false});
}

unsigned char TavrixAnalogBackupRestore::indexToCommand() const {
    const auto& set = sensorlink::backupFieldSet();
    const int s = step;
    return (s >= 0 && s < static_cast<int>(set.size())) ? set[static_cast<std::size_t>(s)] : 0xFF;
}

void TavrixAnalogBackupRestore::backup() {
    // The values are kept only from a pass through every field on a line
    // that stayed in step; a pass that found it out of step reads them all
    // again.
    for (int pass = 1; pass <= sensorlink::kInStepPasses; ++pass) {
        const sensorlink::InStepPass inStep(device->outOfStepCount());
        if (!readEveryField()) return;
        if (inStep.heldBy(requester_.run(sensorlink::DeviceRequest::confirmInStep()))) break;
        if (cancelled_) {
            endedByCancel_ = true;
            return;
        }
        if (pass == sensorlink::kInStepPasses) {
            lastError = kOutOfStep;
            return;
        }
    }
    if (flushToFile() != 0) lastError = kSystemError;
}

bool TavrixAnalogBackupRestore::readEveryField() {
    const int fields = getMaxSteps();
    for (setStep(0); step < fields; setStep(step + 1)) {
        const uint8_t field = indexToCommand();
        const sensorlink::RequestResult result = requester_.run(sensorlink::DeviceRequest::read(field));
        if (!result.ok()) {
            if (cancelled_) {
                endedByCancel_ = true;
                return false;
            }
            failedField = field;
            lastError = kReadFailed;
            setStep(step + 1);
            return false;
        }
        values_[field] = result.value;
    }
    if (cancelled_) {
        endedByCancel_ = true;
        return false;
    }
    return true;
}

void TavrixAnalogBackupRestore::restore() {
    if (int e = fillFromFile()) {
        lastError = e;
        return;
    }
    // The file's values are in the device's field table now; a field the
    // file lacks goes to the sensor with the value the table held (a caller
    // that read it first writes the sensor's own value back).
    std::vector<sensorlink::FieldWrite> writes;
    for (const uint8_t field : sensorlink::backupFieldSet()) writes.push_back({field, device->getDataElement(field)});
    // Whoever restores compares the sensor with the file itself (a partial
    // file is compared only where it has values).
    sensorlink::WriteAndStoreSequence sequence(std::move(writes), sensorlink::ReadBack::Skip,
                                               sensorlink::bringOnlineFor(*device));
    while (const auto request = sequence.next()) {
        // A cancel writes no further field, and a write that failed with it
        // counts as the last one not written; what was written is stored, for
        // the store itself is not cancelled.
        const bool stop = cancelled_ && sequence.writing();
        const sensorlink::RequestResult result = stop ? sensorlink::RequestResult{} : requester_.run(*request);
        if (stop || (!result.ok() && cancelled_ && sequence.writing()))
            sequence.stopWriting();
        else
            sequence.take(result);
        setStep(static_cast<int>(sequence.fieldsWritten()));
        fieldsWritten_ = step.load();
    }
    const sensorlink::WriteAndStoreOutcome& outcome = sequence.outcome();
    restoreOutcome_ = outcome;
    endedByCancel_ = outcome.stopped;
    if (!outcome.stored()) {
        failedField = outcome.field;
        lastError = kWriteFailed;
    }
}

int TavrixAnalogBackupRestore::flushToFile() {
    // The file is replaced whole or not at all, so that a failed backup never
    // destroys the last good one.
    sensorlink::FieldValues values;
    for (const uint8_t field : sensorlink::backupFieldSet()) values[field] = static_cast<uint32_t>(values_[field]);
    systemError_ = platform::writeFileAtomically(fileName, sensorlink::backupFileText(values));
    return systemError_ == 0 ? kNoError : kSystemError;
}

int TavrixAnalogBackupRestore::fillFromFile() {
    // A file that cannot be read whole (missing, a folder, unreadable, or
    // larger than any parameter file) is an error of the system, not a file
    // of the wrong kind.
    std::string content;
    if (restoreText_)
        content = std::move(*restoreText_);
    else if ((systemError_ = platform::readWholeFile(fileName, sensorlink::kMaxBackupFileBytes, content)) != 0)
        return kSystemError;
    // The file is read whole before the field table takes any of it.
    const sensorlink::BackupFileReading reading = sensorlink::readBackupText(content);
    if (!reading.accepted()) {
        fileProblem_ = reading.problemText();
        return kNotABackupFile;
    }
    for (const auto& [field, value] : reading.values) device->putDataElement(field, static_cast<int32_t>(value));
    return kNoError;
}
