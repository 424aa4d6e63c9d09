#pragma once
// The test segment that saves the sensor's parameters to a backup file named
// after its serial number: the configured folder, the serial number held in
// a host text variable, and ".DAT". The transfer and the file format are
// TavrixAnalogBackupRestore's; this segment names the file, runs the backup
// with a progress window that lets the operator cancel, and reports a
// failure in a message box. A failed or cancelled backup (which writes no
// file) is a warning of the specimen that names what happened, with the
// failed test status; it still hands control to the next segment.
//
// The backup runs when the host delivers event 102 (onStateEvent), with the
// window it passes as the progress window's parent. The segment opens no
// status window; it asks for event 102 itself as it begins.
//
// Threads: everything on the host's thread that delivers event 102 (the
// user-interface thread); the transfer runs on the backup object's thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "plugin/base_tavrix_analog_test_segment.h"
#include "sensorlink/tavrix_analog_backup_restore.h"
#include "uikit/progress_bar_dialog.h"
#include "uikit/progress_window.h"

class Variable;

class TavrixAnalogBackupSettingsTestSegment : public BaseTavrixAnalogTestSegment {
public:
    enum Step : int32_t {
        kStepDone = -1,
        kStepAwaitBackup = 0,
        kStepNextSegment = 1,
    };
    static constexpr const char* kFileExtension = ".DAT";
    static constexpr const char* kProgressMessage = "Saving Tavrix Analog settings to disk...";
    static constexpr const char* kStartFailedMessage = "Error starting Tavrix Analog Backup Restore";
    static constexpr const char* kBackupFailedMessage = "Error backingup Tavrix Analog Device Settings";
    // The window messages dispatched before the backup starts, so that its
    // progress window shows.
    static constexpr unsigned long kWindowShowsMs = 50;

    TavrixAnalogBackupSettingsTestSegment();
    ~TavrixAnalogBackupSettingsTestSegment() override;

    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classTavrixAnalogBackupSettingsTestSegment;
    static BaseObject* CreateObject();

    // The sensor device, then the serial-number variable ("Can not find a
    // variable"), then a folder the process may write ("Can not access path").
    int isValid() override;
    // "Path" and "SNVar" (texts, empty when absent), after the host base's keys.
    void readConfig(IniStorage* storage) override;
    void writeConfig(IniStorage* storage) override;
    std::string getDisplayName() override;
    // The base's, then the request for event 102 (added handler, event 101).
    void beginSegment() override;
    // Closes a progress window still open and cancels a backup still
    // running, waiting for it; then the base's.
    void endSegment() override;
    // Hands control to the next segment once the backup has ended.
    void newPoint() override;
    // Runs the backup; `value` is the window that parents the progress window.
    void onStateEvent(long value) override;

    // The file the backup of this serial number goes to: path, serial number,
    // ".DAT"; empty when the serial number cannot name a file in that folder
    // (empty, ".", "..", or holding a path separator or a NUL).
    static std::string backupFileName(const std::string& path, const std::string& serialNumber);
    // What an ended backup into `fileName` leaves for the specimen's
    // warnings: nothing when it wrote the file, else what happened (a
    // cancel, the field that could not be read, the file that could not be
    // written).
    static std::optional<std::string> backupProblem(const TavrixAnalogBackupRestore& backup,
                                                    const std::string& fileName);

    const std::string& path() const { return path_; }
    void setPath(const std::string& path) { path_ = path; }
    const std::string& serialNumberVariable() const { return serialNumberVariable_; }
    void setSerialNumberVariable(const std::string& name) { serialNumberVariable_ = name; }
    // The progress window while a backup runs, else null (for tests).
    uikit::ProgressBarDialog* progressWindow() const { return progressWindow_ ? progressWindow_->window() : nullptr; }

private:
    enum class Followed { Ended, NotStarted, Gone };
    // Starts the backup with `start` (false: it did not start) and follows
    // it to its end as it tells its progress, moving the bar and passing on
    // the operator's cancel and the host's stop; Gone when endSegment took
    // the backup over meanwhile.
    Followed followBackup(const std::function<bool()>& start);
    void closeProgressWindow();

    std::string path_;
    std::string serialNumberVariable_;
    // The window lives on the user-interface thread; this handle reaches it
    // from the host's thread.
    std::unique_ptr<uikit::ProgressWindow> progressWindow_;
    Variable* serialNumber_ = nullptr;
    std::unique_ptr<TavrixAnalogBackupRestore> backup_;
};
