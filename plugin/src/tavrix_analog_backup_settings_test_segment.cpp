#include "plugin/tavrix_analog_backup_settings_test_segment.h"

#include <atomic>
#include <cstdio>

#include "basekit/message_dispatch.h"
#include "basekit/state_machine.h"
#include "platform/event.h"
#include "platform/file_access.h"
#include "plugin/brick_strings.h"
#include "sensorlink/in_step_pass.h"
#include "testkit/method.h"
#include "testkit/variable_manager.h"
#include "uikit/modal_questions.h"

namespace {

const RuntimeClassRegistration registration(
    &TavrixAnalogBackupSettingsTestSegment::classTavrixAnalogBackupSettingsTestSegment);

}  // namespace

const RuntimeClass TavrixAnalogBackupSettingsTestSegment::classTavrixAnalogBackupSettingsTestSegment{
    "TavrixAnalogBackupSettingsTestSegment", 0xFFFF, &TavrixAnalogBackupSettingsTestSegment::CreateObject,
    &BaseTavrixAnalogTestSegment::classBaseTavrixAnalogTestSegment};

BaseObject* TavrixAnalogBackupSettingsTestSegment::CreateObject() { return new TavrixAnalogBackupSettingsTestSegment; }

const RuntimeClass* TavrixAnalogBackupSettingsTestSegment::GetRuntimeClass() const {
    return &classTavrixAnalogBackupSettingsTestSegment;
}

TavrixAnalogBackupSettingsTestSegment::TavrixAnalogBackupSettingsTestSegment() {
    // The progress window takes the status window's place.
    useStatusWindow_ = 0;
}

TavrixAnalogBackupSettingsTestSegment::~TavrixAnalogBackupSettingsTestSegment() {
    // The backup's destructor cancels and waits for a run still going.
    backup_.reset();
    closeProgressWindow();
}

int TavrixAnalogBackupSettingsTestSegment::isValid() {
    const int found = BaseTavrixAnalogTestSegment::isValid();
    if (found != 1) return found;
    serialNumber_ = VariableManager::instance()->getVariable(serialNumberVariable_);
    if (serialNumber_ == nullptr) {
        error_.set(1, plugin::kStringNoVariable, errorSource_, resourceModule_, 0, 0, 0);
        return 0;
    }
    if (!platform::mayWrite(path_)) {
        error_.set(1, plugin::kStringNoPathAccess, errorSource_, resourceModule_, 0, 0, 0);
        return 0;
    }
    return 1;
}

void TavrixAnalogBackupSettingsTestSegment::readConfig(IniStorage* storage) {
    BaseTavrixAnalogTestSegment::readConfig(storage);
    if (storage == nullptr) return;
    path_ = storage->getValue("Path", "");
    serialNumberVariable_ = storage->getValue("SNVar", "");
}

void TavrixAnalogBackupSettingsTestSegment::writeConfig(IniStorage* storage) {
    BaseTavrixAnalogTestSegment::writeConfig(storage);
    if (storage == nullptr) return;
    storage->setValue("Path", path_);
    storage->setValue("SNVar", serialNumberVariable_);
}

std::string TavrixAnalogBackupSettingsTestSegment::getDisplayName() {
    displayName_ = "Tavrix Analog Backup Settings";
    return displayName_;
}

void TavrixAnalogBackupSettingsTestSegment::beginSegment() {
    BaseTavrixAnalogTestSegment::beginSegment();
    // Without a status window the base asks for no event 102, and the backup
    // runs only when one arrives.
    performStateHandshake();
}

void TavrixAnalogBackupSettingsTestSegment::endSegment() {
    closeProgressWindow();
    // A backup still running is cancelled, and its thread joined, by its end.
    backup_.reset();
    BaseTavrixAnalogTestSegment::endSegment();
}

void TavrixAnalogBackupSettingsTestSegment::closeProgressWindow() {
    // Closed from the event loop, later: the caller may forget it at once.
    progressWindow_.reset();
}

void TavrixAnalogBackupSettingsTestSegment::newPoint() {
    if (step_.load() != kStepNextSegment) return;
    goToNextSegment();
}

std::string TavrixAnalogBackupSettingsTestSegment::backupFileName(const std::string& path,
                                                                  const std::string& serialNumber) {
    if (serialNumber.empty() || serialNumber == "." || serialNumber == ".." ||
        serialNumber.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return {};
    return path + serialNumber + kFileExtension;
}

void TavrixAnalogBackupSettingsTestSegment::onStateEvent(long value) {
    QWidget* parent = windowFromEventValue(value);
    const std::string serialNumber = serialNumber_ != nullptr ? serialNumber_->getStringValue(-1) : std::string();
    const std::string fileName = backupFileName(path_, serialNumber);
    if (fileName.empty()) {
        // Written anywhere else, the file would overwrite what it must not.
        reportAbort("The serial number \"" + serialNumber + "\" cannot name a backup file in \"" + path_ +
                    "\"; no backup was written");
        step_ = kStepNextSegment;
        return;
    }

    backup_ = std::make_unique<TavrixAnalogBackupRestore>(device_);
    progressWindow_ = std::make_unique<uikit::ProgressWindow>(parent);
    progressWindow_->setMessage(kProgressMessage);
    progressWindow_->setFullScale(backup_->getMaxSteps());
    basekitProcessDelay(kWindowShowsMs);

    std::optional<std::string> problem;
    const char* failureBox = nullptr;
    const Followed followed =
        followBackup([&] { return backup_->execute(TavrixAnalogBackupRestore::kBackup, fileName) == 0; });
    if (followed == Followed::NotStarted) {
        problem = std::string(kStartFailedMessage) + "; no file written";
        failureBox = kStartFailedMessage;
    } else if (followed == Followed::Gone) {
        return;
    } else {
        problem = backupProblem(*backup_, fileName);
        if (problem && !backup_->wasCancelled()) failureBox = kBackupFailedMessage;
    }
    // Without a warning the specimen would pass with no backup of its settings.
    if (problem) reportFailure(*problem, false);
    // The operator confirms a failure; a cancel was the operator's own doing.
    if (failureBox != nullptr) uikit::messageBox(failureBox, platform::kMbOk, parent);
    backup_.reset();
    closeProgressWindow();
    step_ = kStepNextSegment;
}

std::optional<std::string> TavrixAnalogBackupSettingsTestSegment::backupProblem(const TavrixAnalogBackupRestore& backup,
                                                                                const std::string& fileName) {
    if (backup.wasCancelled()) return "Backup cancelled: no file written (" + fileName + " is as it was)";
    const std::string failed = std::string(kBackupFailedMessage) + ": ";
    char field[8];
    std::snprintf(field, sizeof field, "$%02X", static_cast<unsigned>(backup.getFailedField() & 0xFF));
    switch (backup.getLastError()) {
        case TavrixAnalogBackupRestore::kNoError: return std::nullopt;
        case TavrixAnalogBackupRestore::kReadFailed:
            return failed + "field " + field + " could not be read; no file written";
        case TavrixAnalogBackupRestore::kSystemError: return failed + fileName + " could not be written";
        case TavrixAnalogBackupRestore::kOutOfStep:
            return failed + sensorlink::kOutOfStepText + " on every pass; no file written";
        default: return failed + "error " + std::to_string(backup.getLastError()) + "; no file written";
    }
}

TavrixAnalogBackupSettingsTestSegment::Followed TavrixAnalogBackupSettingsTestSegment::followBackup(
    const std::function<bool()>& start) {
    // The transfer thread, the operator's Cancel and the host's stop each
    // set `changed`; this thread waits for it, dispatching the window
    // messages meanwhile (endSegment, reached from them, may end the backup
    // itself), and steps the window once per field done.
    platform::Event changed(false);
    std::atomic<int> fieldsDone{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> cancelWanted{false};
    backup_->setObserver([&](const sensorlink::TransferProgress& told) {
        fieldsDone = told.step;
        if (told.finished) finished = true;
        changed.set();
    });
    const auto wantCancel = [&] {
        cancelWanted = true;
        changed.set();
    };
    if (progressWindow_) progressWindow_->setCancelObserver(wantCancel);
    if (getMethod()) getMethod()->setStopObserver(wantCancel);
    // A cancel or stop that came before the observers were there counts too.
    if ((progressWindow_ && progressWindow_->cancelled()) || (getMethod() && getMethod()->stopRequested()))
        cancelWanted = true;
    const bool started = start();
    int stepsShown = 0;
    platform::Event* const handles[] = {&changed};
    while (started && backup_ && !finished) {
        if (cancelWanted) backup_->cancel();
        if (progressWindow_) {
            // One step of the bar per change seen, however far the count moved.
            if (const int done = fieldsDone; done != stepsShown) {
                stepsShown = done;
                progressWindow_->step();
            }
        }
        if (finished) break;
        if (basekitWaitForAnyOfMultipleObjects(1, handles, basekitInfinite) == basekitWaitFailed) break;
    }
    if (getMethod()) getMethod()->setStopObserver(nullptr);
    if (progressWindow_) progressWindow_->setCancelObserver(nullptr);
    // Nothing of this wait may be told after it (the run has ended, or the
    // engine has gone with endSegment). A wait cut short (the application
    // quits) ends the backup first: letting go of the observer waits for it.
    if (backup_ && started && !finished) backup_->cancel();
    if (backup_) backup_->setObserver(nullptr);
    if (!backup_) return Followed::Gone;
    return started ? Followed::Ended : Followed::NotStarted;
}
