#include "sensorlink/tavrix_analog_backup_restore.h"

#include <cstdio>

#include "platform/atomic_file.h"
#include "platform/whole_file.h"
#include "sensorlink/backup_file_reading.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/tavrix_analog_serial_device.h"

TavrixAnalogBackupRestore::TavrixAnalogBackupRestore(TavrixAnalogSerialDevice* d)
    : device(d), arrivalCallback(this, &TavrixAnalogBackupRestore::OnDataArrival, 10) {}

TavrixAnalogBackupRestore::~TavrixAnalogBackupRestore() {
    cancel();
    abandon.set();
    arrivalEvent.set();
    if (transferThread.joinable()) transferThread.join();
}

int TavrixAnalogBackupRestore::execute(int runMode, const std::string& file) {
    if (transferThread.joinable()) transferThread.join();
    lastError = kNoError;
    mode = runMode;
    fileName = file;
    cancelRequested = 0;
    step = 0;
    attempts = 0;
    failedField = -1;
    arrivalEvent.reset();
    running = 1;
    // The device's callback is taken over by the transfer thread, once the
    // device is free.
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

void TavrixAnalogBackupRestore::OnDataArrival(long result) {
    // The sensor needs a moment between requests.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lastResult = result;
    arrivalEvent.set();
}

void TavrixAnalogBackupRestore::threadProc() {
    if (takeOverCallback()) {
        if (mode == kBackup)
            backup();
        else
            restore();
        device->uponDataArrival(savedCallback ? &savedCallback : nullptr, 0, 1, 0);
    }
    running = 0;
}

bool TavrixAnalogBackupRestore::takeOverCallback() {
    // A request made before the run may still be under way; its result
    // belongs to whoever made it, not to the run's first field.
    for (;;) {
        if (auto previous = device->replaceCallbackWhenFree(arrivalCallback, kRetryIntervalMs)) {
            savedCallback = *previous;
            return true;
        }
        if (abandon.isSet()) return false;
    }
}

unsigned char TavrixAnalogBackupRestore::indexToCommand() const {
    const auto& set = sensorlink::backupFieldSet();
    const int s = step;
    return (s >= 0 && s < static_cast<int>(set.size())) ? set[static_cast<std::size_t>(s)] : 0xFF;
}

bool TavrixAnalogBackupRestore::waitBeforeRetry() {
    // A closed device refuses every post, and no later one would get through.
    if (!device->isPortOpen()) return false;
    // Refused posts are tried again every 50 ms, but mostly the device is
    // only just finishing the callback that woke this thread: try again as
    // soon as it is free.
    device->waitUntilFree(kRetryIntervalMs);
    return !abandon.isSet();
}

bool TavrixAnalogBackupRestore::postRead(uint8_t field) {
    while (!device->postRead(field))
        if (!waitBeforeRetry()) return false;
    return true;
}

bool TavrixAnalogBackupRestore::postWrite(uint8_t field) {
    while (!device->postWrite(field))
        if (!waitBeforeRetry()) return false;
    return true;
}

bool TavrixAnalogBackupRestore::transferField(uint8_t field, bool write) {
    lastResult = 0;
    attempts = 0;
    for (;;) {
        if (++attempts == 4 || abandon.isSet()) break;
        if (!(write ? postWrite(field) : postRead(field))) break;
        arrivalEvent.wait();
        if (lastResult != 0) break;
    }
    if (lastResult == 0) failedField = field;
    return lastResult != 0;
}

void TavrixAnalogBackupRestore::backup() {
    for (step = 0; step < 27; ++step) {
        if (cancelRequested) break;
        if (!transferField(indexToCommand(), false)) {
            lastError = kReadFailed;
            ++step;
            return;
        }
    }
    if (flushToFile() != 0) lastError = kSystemError;
}

void TavrixAnalogBackupRestore::restore() {
    if (int e = fillFromFile()) {
        lastError = e;
        return;
    }
    for (step = 0; step < 27; ++step) {
        if (cancelRequested) break;
        if (!transferField(indexToCommand(), true)) {
            lastError = kWriteFailed;
            return;
        }
    }
    device->putDataElement(sensorlink::field::kSaveUserSpace, 0);
    if (!transferField(sensorlink::field::kSaveUserSpace, true)) lastError = kWriteFailed;
}

int TavrixAnalogBackupRestore::flushToFile() {
    // The file is replaced whole or not at all, so that a failed backup never
    // destroys the last good one.
    std::string text = std::string(kHeader) + "\r\n";
    for (step = 0; step < 27; ++step) {
        char line[32];
        const uint8_t field = indexToCommand();
        std::snprintf(line, sizeof line, "%02X:%08X\r\n", field, static_cast<unsigned>(device->getDataElement(field)));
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
    const bool read = sensorlink::readBackupText(
        content, [this](uint8_t field, int32_t value) { device->putDataElement(field, value); });
    return read ? kNoError : kNotABackupFile;
}
