#pragma once
// Copies the sensor's 27 parameter fields to a backup file (backup) or from
// one into the sensor, followed by the save to user EEPROM (restore), on a
// transfer thread of its own. The caller polls getStep and isFinished, may
// cancel, and reads getLastError at the end. While a run goes on, the
// device's result callback belongs to the run.
#include <atomic>
#include <string>
#include <thread>

#include "basekit/callback.h"
#include "basekit/runtime_class.h"
#include "platform/event.h"

class TavrixAnalogSerialDevice;

class TavrixAnalogBackupRestore : public BaseObject {
public:
    enum Mode { kBackup = 0, kRestore = 1 };
    enum ErrorCode { kNoError = 0, kSystemError = 1, kNotABackupFile = 2, kReadFailed = 3, kWriteFailed = 4 };
    static constexpr const char* kHeader = "~~~TAVRIXANALOG_BACKUP_FILE~~~";
    // The largest parameter file read: far beyond any file of 256 fields
    // with repeated lines, far below what could exhaust memory.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

    explicit TavrixAnalogBackupRestore(TavrixAnalogSerialDevice* device);
    // Cancels a run that is still going and waits for its thread.
    ~TavrixAnalogBackupRestore() override;

    // Starts a run; returns 0 when the thread started, 1 when it could not.
    int execute(int mode, const std::string& file);
    int isFinished() const { return running.load() ? 0 : 1; }
    int getStep() const { return step.load(); }
    int getMaxSteps() const { return 27; }
    void cancel() { cancelRequested = 1; }
    int getLastError() const { return lastError.load(); }
    // The field whose transfer failed (codes 3 and 4), for messages.
    int getFailedField() const { return failedField.load(); }

private:
    static constexpr int kRetryIntervalMs = 50;  // between refused posts

    void OnDataArrival(long result);
    void threadProc();
    void backup();
    void restore();
    // Installs arrivalCallback once the device is free and keeps the one it
    // replaces; false when the object is going away first.
    bool takeOverCallback();
    bool transferField(uint8_t field, bool write);
    // Post until the device accepts; false when it is closed or the object
    // is going away.
    bool postRead(uint8_t field);
    bool postWrite(uint8_t field);
    int flushToFile();
    int fillFromFile();
    unsigned char indexToCommand() const;
    // Waits before a post is tried again (until the device is free, at most
    // 50 ms); false when the object is going away.
    bool waitBeforeRetry();

    TavrixAnalogSerialDevice* const device;
    Callback arrivalCallback;
    Callback savedCallback;
    std::atomic<long> lastResult{0};
    std::atomic<int> cancelRequested{0};
    std::atomic<int> running{0};
    std::atomic<int> lastError{0};
    int mode = kBackup;
    std::atomic<int> step{0};
    int attempts = 0;
    platform::Event arrivalEvent{false};
    std::thread transferThread;
    std::string fileName;
    std::atomic<int> failedField{-1};
    platform::Event abandon{true};  // set by the destructor
};
