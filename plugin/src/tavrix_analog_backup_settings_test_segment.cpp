#include "plugin/tavrix_analog_backup_settings_test_segment.h"

#include <cstdio>

#include "basekit/message_dispatch.h"
#include "basekit/state_machine.h"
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
    if (backup_) {
        while (backup_->isFinished() != 1) {
            backup_->cancel();
            basekitProcessDelay(kPollIntervalMs);
        }
        backup_.reset();
    }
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
    basekitProcessDelay(kPollIntervalMs);

    std::optional<std::string> problem;
    const char* failureBox = nullptr;
    if (backup_->execute(TavrixAnalogBackupRestore::kBackup, fileName) != 0) {
        problem = std::string(kStartFailedMessage) + "; no file written";
        failureBox = kStartFailedMessage;
    } else if (!followBackup()) {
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

bool TavrixAnalogBackupSettingsTestSegment::followBackup() {
    int lastStep = 0;
    // endSegment, reached from the window messages that flow meanwhile, may
    // end the backup itself.
    while (backup_ && backup_->isFinished() != 1) {
        if (const int at = backup_->getStep(); at != lastStep) {
            lastStep = at;
            if (progressWindow_) progressWindow_->step();
        }
        // The operator's Cancel in the window, or the host stopping the run.
        if ((progressWindow_ && progressWindow_->cancelled()) || (getMethod() && getMethod()->stopRequested()))
            backup_->cancel();
        basekitProcessDelay(kPollIntervalMs);
    }
    return backup_ != nullptr;
}
