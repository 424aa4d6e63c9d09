#pragma once
// The Factory menu of the main window: the sensor's parameters backed up to
// a file and restored from one, the factory parameter set reloaded or made
// anew, and the DAC calibration behind its access code.
//
// A transfer runs the backup object on its own thread while a progress
// window shows how far it got (the object tells each field and its end, the
// notifications posted to the window's thread, where one event loop waits
// for the end) and offers a cancel; the window's messages are
// held back meanwhile and handled once the command has told the user how it
// ended, so that one event gives one message. A close that comes meanwhile
// cancels the transfer at once and turns what the command would tell in a box
// into the status line and the communications log, so that the close waits
// for nobody. The two factory commands are
// writes whose results end states of the connection supervisor.
#include <optional>
#include <string>

#include "request_router.h"
#include "sensorlink/field_difference.h"
#include "sensorlink/tavrix_analog_backup_restore.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "sensorlink/write_and_store_sequence.h"

namespace fieldsetup {

class ConnectionSupervisor;
class MainFrame;

class FactoryActions {
public:
    FactoryActions(MainFrame& window, TavrixAnalogSerialDevice& device, ConnectionSupervisor& supervisor,
                   RequestRouter& router);

    void backupToFile();
    void restoreFromFile();
    void resetToFactoryDefaults();
    void setAsFactoryDefaults();
    // Runs the DAC calibration dialog behind its access code.
    void calibrateDacs();
    // The window has been asked to close (told at once, also while a
    // transfer holds the window's messages back): a parameter file command
    // under way ends as soon as the line lets it.
    void closeComing();

private:
    struct TransferOutcome {
        int error = 0;           // the backup object's error code
        bool cancelled = false;  // the run ended because the user cancelled it
        int step = 0;            // the backup object's last step
        std::string fileProblem;                  // code 2: what the reader refused
        sensorlink::WriteAndStoreOutcome restore;  // a restore's sequence
    };
    // Runs the backup object in `mode` with the progress window showing
    // string `messageId`: a backup into `path`, a restore of `restoreText`.
    TransferOutcome runTransfer(int mode, const std::string& path, int messageId, std::string restoreText = {});
    // Reads the fields of the backup set from the sensor; their values, or
    // nothing when cancelled or failed (a failure told to the user).
    std::optional<sensorlink::FieldValues> readSensorParameters();
    // Reads the sensor back after a restore and tells the user about every
    // field that differs from the file; how many differ.
    std::size_t verifyRestore(const sensorlink::FieldValues& fileValues);
    // Tells how a restore ended, in a box when it did not complete, and on
    // the status line; communications are established anew once the
    // sensor holds other parameters.
    void tellRestoreOutcome(const TransferOutcome& outcome, const sensorlink::FieldValues& fileValues);
    // Why `failure` failed, as a message says it.
    std::string failureText(const sensorlink::RequestResult& failure) const;
    // Tells the user why a transfer failed, once: a transfer that failed
    // because the line went is told by the lost-line supervision alone.
    void tellTransferError(int error);
    // Asks for an access code; false when cancelled or wrong (told to the user).
    bool askAccessCode(const std::string& code);
    // Tells the user `text` in a box of `flags`; once a close has come, in
    // the status line and the communications log instead.
    void tell(const std::string& text, unsigned flags);

    // For the life of a parameter file command: the window's messages are
    // held back, and a close that comes is the command's to heed.
    class CommandRun {
    public:
        explicit CommandRun(FactoryActions& actions);
        ~CommandRun();

    private:
        FactoryActions& actions_;
        const RequestRouter::Hold hold_;
    };

    MainFrame& window_;
    TavrixAnalogSerialDevice& device_;
    ConnectionSupervisor& supervisor_;
    RequestRouter& router_;
    bool commandRunning_ = false;
    bool closeComing_ = false;
    // The transfer under way, for a close to cancel; null between transfers.
    TavrixAnalogBackupRestore* running_ = nullptr;
};

}  // namespace fieldsetup
