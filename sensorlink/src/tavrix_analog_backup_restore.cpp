#include "sensorlink/tavrix_analog_backup_restore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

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
    savedCallback = device->getInputDataCb();
    device->uponDataArrival(&arrivalCallback, 0, 1, 0);
    try {
        transferThread = std::thread([this] { threadProc(); });
    } catch (const std::system_error&) {
        lastError = kSystemError;
        device->uponDataArrival(savedCallback ? &savedCallback : nullptr, 0, 1, 0);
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
    if (mode == kBackup)
        backup();
    else
        restore();
    device->uponDataArrival(savedCallback ? &savedCallback : nullptr, 0, 1, 0);
    running = 0;
}

unsigned char TavrixAnalogBackupRestore::indexToCommand() const {
    const auto& set = sensorlink::backupFieldSet();
    const int s = step;
    return (s >= 0 && s < static_cast<int>(set.size())) ? set[static_cast<std::size_t>(s)] : 0xFF;
}

bool TavrixAnalogBackupRestore::waitBeforeRetry() {
    // Refused posts are tried again every 50 ms, but mostly the device is
    // only just finishing the callback that woke this thread: try again as
    // soon as it is free.
    device->waitUntilFree(50);
    return !abandon.isSet();
}

void TavrixAnalogBackupRestore::postRead(uint8_t field) {
    while (!device->postRead(field))
        if (!waitBeforeRetry()) return;
}

void TavrixAnalogBackupRestore::postWrite(uint8_t field) {
    while (!device->postWrite(field))
        if (!waitBeforeRetry()) return;
}

bool TavrixAnalogBackupRestore::transferField(uint8_t field, bool write) {
    lastResult = 0;
    attempts = 0;
    for (;;) {
        if (++attempts == 4 || abandon.isSet()) break;
        write ? postWrite(field) : postRead(field);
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
    // The new file is written beside the old one and renamed over it only
    // when complete, so that a failed backup never destroys the last good one.
    std::string text = std::string(kHeader) + "\r\n";
    for (step = 0; step < 27; ++step) {
        char line[32];
        const uint8_t field = indexToCommand();
        std::snprintf(line, sizeof line, "%02X:%08X\r\n", field, static_cast<unsigned>(device->getDataElement(field)));
        text += line;
    }
    const std::string temporary = fileName + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return kSystemError;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
    }
    const bool complete = done == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!complete || ::rename(temporary.c_str(), fileName.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return kSystemError;
    }
    return kNoError;
}

int TavrixAnalogBackupRestore::fillFromFile() {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) return kSystemError;
    std::ostringstream content;
    content << file.rdbuf();
    const bool read = sensorlink::readBackupText(
        content.str(), [this](uint8_t field, int32_t value) { device->putDataElement(field, value); });
    return read ? kNoError : kNotABackupFile;
}
