#include "sensorlink/tavrix_analog_backup_restore.h"

#include <cstdio>

#include "platform/atomic_file.h"
#include "platform/whole_file.h"
#include "sensorlink/backup_file_reading.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/tavrix_analog_serial_device.h"

TavrixAnalogBackupRestore::TavrixAnalogBackupRestore(TavrixAnalogSerialDevice* d)
    : device(d), requester_(d->requestRunner()) {}

TavrixAnalogBackupRestore::~TavrixAnalogBackupRestore() {
    cancelled_ = true;
    requester_.cancel();
    if (transferThread.joinable()) transferThread.join();
}

int TavrixAnalogBackupRestore::getMaxSteps() const { return static_cast<int>(sensorlink::backupFieldSet().size()); }

void TavrixAnalogBackupRestore::cancel() {
    cancelled_ = true;
    if (mode == kBackup) requester_.cancel();
}

int TavrixAnalogBackupRestore::execute(int runMode, const std::string& file) {
    if (transferThread.joinable()) transferThread.join();
    lastError = kNoError;
    mode = runMode;
    fileName = file;
    cancelled_ = false;
    endedByCancel_ = false;
    requester_.resume();
    step = 0;
    failedField = -1;
    fieldsWritten_ = 0;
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
}

unsigned char TavrixAnalogBackupRestore::indexToCommand() const {
    const auto& set = sensorlink::backupFieldSet();
    const int s = step;
    return (s >= 0 && s < static_cast<int>(set.size())) ? set[static_cast<std::size_t>(s)] : 0xFF;
}

bool TavrixAnalogBackupRestore::transferField(uint8_t field, bool write, int32_t value) {
    const auto request = write ? sensorlink::DeviceRequest::write(field, value) : sensorlink::DeviceRequest::read(field);
    for (int attempt = 0; attempt < kTriesPerField; ++attempt) {
        const sensorlink::RequestResult result = requester_.run(request);
        if (result.outcome == sensorlink::RequestOutcome::Abandoned) return false;  // cancelled
        if (result.ok()) {
            values_[field] = result.value;
            // The sensor needs a moment between requests.
            requester_.pause(std::chrono::milliseconds(kPauseBetweenRequestsMs));
            return true;
        }
        // A closed port serves no later try either.
        if (result.outcome == sensorlink::RequestOutcome::PortClosed) break;
        requester_.pause(std::chrono::milliseconds(kPauseBetweenRequestsMs));
    }
    failedField = field;
    return false;
}

void TavrixAnalogBackupRestore::backup() {
    const int fields = getMaxSteps();
    for (step = 0; step < fields; ++step) {
        if (!transferField(indexToCommand(), false)) {
            if (cancelled_) {
                endedByCancel_ = true;
                return;
            }
            lastError = kReadFailed;
            ++step;
            return;
        }
    }
    if (cancelled_) {
        endedByCancel_ = true;
        return;
    }
    if (flushToFile() != 0) lastError = kSystemError;
}

void TavrixAnalogBackupRestore::restore() {
    if (int e = fillFromFile()) {
        lastError = e;
        return;
    }
    const int fields = getMaxSteps();
    for (step = 0; step < fields && !cancelled_; ++step) {
        const uint8_t field = indexToCommand();
        if (!transferField(field, true, values_[field])) {
            if (cancelled_) break;
            lastError = kWriteFailed;
            return;
        }
        ++fieldsWritten_;
    }
    endedByCancel_ = cancelled_.load() && fieldsWritten_ < fields;
    // What was written is stored, also after a cancel: the store itself is
    // not cancelled.
    if (fieldsWritten_ == 0) return;
    if (!transferField(sensorlink::field::kSaveUserSpace, true, 0)) lastError = kWriteFailed;
}

int TavrixAnalogBackupRestore::flushToFile() {
    // The file is replaced whole or not at all, so that a failed backup never
    // destroys the last good one.
    std::string text = std::string(kHeader) + "\r\n";
    for (const uint8_t field : sensorlink::backupFieldSet()) {
        char line[32];
        std::snprintf(line, sizeof line, "%02X:%08X\r\n", field, static_cast<unsigned>(values_[field]));
        text += line;
    }
    return platform::writeFileAtomically(fileName, text) == 0 ? kNoError : kSystemError;
}

int TavrixAnalogBackupRestore::fillFromFile() {
    // A file that cannot be read whole (missing, a folder, unreadable, or
    // larger than any parameter file) is an error of the system, not a file
    // of the wrong kind.
    std::string content;
    if (platform::readWholeFile(fileName, kMaxFileBytes, content) != 0) return kSystemError;
    // A field the file lacks is written with the value the field table holds.
    for (const uint8_t field : sensorlink::backupFieldSet()) values_[field] = device->getDataElement(field);
    const bool read = sensorlink::readBackupText(content, [this](uint8_t field, int32_t value) {
        values_[field] = value;
        device->putDataElement(field, value);
    });
    return read ? kNoError : kNotABackupFile;
}
