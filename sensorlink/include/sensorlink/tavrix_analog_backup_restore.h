#pragma once
// Copies the sensor's 27 parameter fields to a backup file (backup) or from
// one into the sensor, followed by the save to user EEPROM (restore), on a
// transfer thread of its own. The caller learns of each field done and of
// the end through its observer (sensorlink/transfer_progress.h, called on
// the transfer thread), may cancel, and reads getLastError at the end. The run asks the device through
// its request runner, as every caller does.
//
// A cancelled backup stops reading at once and leaves an existing file as it
// was (a file with unread fields would pass for a backup); a cancelled
// restore writes no further field but stores the ones written.
#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "basekit/runtime_class.h"
#include "sensorlink/request_runner.h"
#include "sensorlink/transfer_progress.h"
#include "sensorlink/write_and_store_sequence.h"

class TavrixAnalogSerialDevice;

class TavrixAnalogBackupRestore : public BaseObject {
public:
    enum Mode { kBackup = 0, kRestore = 1 };
    enum ErrorCode { kNoError = 0, kSystemError = 1, kNotABackupFile = 2, kReadFailed = 3, kWriteFailed = 4,
                     // the line was out of step on every pass: no value could be trusted
                     kOutOfStep = 5 };

    explicit TavrixAnalogBackupRestore(TavrixAnalogSerialDevice* device);
    // Cancels a run that is still going and waits for its thread.
    ~TavrixAnalogBackupRestore() override;

    // Told of the runs that start after: once each time the count of
    // fields done changes, then once with `finished` after the run has ended
    // (isFinished() is true by then and the results are readable). Called on
    // the transfer thread, and never after the destructor has returned.
    // Waits for the thread of a run that has ended.
    void setObserver(sensorlink::TransferObserver observer);
    // Starts a run; returns 0 when the thread started, 1 when it could not.
    int execute(int mode, const std::string& file);
    // Starts a restore from the text of a backup file that the caller has
    // read already (once: a pipe or a changing file is not read again).
    // Either way the text is read by sensorlink::readBackupText, whole,
    // before any field goes to the sensor: a file it refuses ends the run
    // with kNotABackupFile and fileProblem(), and leaves the field table as
    // it was.
    int executeRestoreOf(std::string text);
    int isFinished() const { return running.load() ? 0 : 1; }
    int getStep() const { return step.load(); }
    int getMaxSteps() const;
    // Any thread: a backup stops at once (the read under way is given up);
    // a restore lets the write under way finish, so that the count of fields
    // written is true, and then stores them.
    void cancel();
    // The last run ended because of cancel(): a backup wrote no file, a
    // restore stored the fieldsWritten() it had written.
    bool wasCancelled() const { return endedByCancel_.load(); }
    // Fields the last restore wrote (and then stored).
    int fieldsWritten() const { return fieldsWritten_.load(); }
    int getLastError() const { return lastError.load(); }
    // With code 1 (kSystemError): the errno value that stopped the file's
    // writing or reading, 0 when not known.
    int getSystemError() const { return systemError_.load(); }
    // The field whose transfer failed (codes 3 and 4), for messages.
    int getFailedField() const { return failedField.load(); }
    // Once finished, after code 2: what the reader found wrong with the
    // file, naming the line (sensorlink::describeBackupFileProblem).
    std::string fileProblem() const;
    // Once finished, after a restore: how its write-and-store sequence ended
    // (the fields written, whether they were stored, the failed request),
    // for sensorlink::writeAndStoreOutcomeText. After a restore that read
    // no file it names no field written.
    sensorlink::WriteAndStoreOutcome restoreOutcome() const;

private:
    // Tries per field before the transfer fails.
    static constexpr int kTriesPerField = 3;

    // The sensor's rest before each request, kTriesPerField tries of each
    // read and write, and no further try once cancelled but of the store.
    sensorlink::RequestPolicy transferPolicy();
    int start(int mode, const std::string& file, std::optional<std::string> text);
    void threadProc();
    void backup();
    // One pass through the backup fields; false when it ended early (a
    // failed read, a cancel).
    bool readEveryField();
    void restore();
    int flushToFile();
    int fillFromFile();
    unsigned char indexToCommand() const;
    // Sets the count of fields done, telling the observer when it changed.
    void setStep(int fields);

    TavrixAnalogSerialDevice* const device;
    sensorlink::BlockingRequester requester_;
    std::atomic<int> running{0};
    std::atomic<int> lastError{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> endedByCancel_{false};
    std::atomic<int> fieldsWritten_{0};
    std::atomic<int> mode{kBackup};
    std::atomic<int> step{0};
    // Set while no transfer thread exists, called by the transfer thread.
    sensorlink::TransferObserver observer_;
    std::thread transferThread;
    std::string fileName;
    // executeRestoreOf: the file's text (transfer thread once started).
    std::optional<std::string> restoreText_;
    std::atomic<int> systemError_{0};
    std::atomic<int> failedField{-1};
    // The values the backup read, by field (transfer thread).
    std::array<int32_t, 256> values_{};
    // Written by the transfer thread before `running` clears, read by the
    // caller only after it has seen the run finished.
    std::string fileProblem_;
    sensorlink::WriteAndStoreOutcome restoreOutcome_;
};
