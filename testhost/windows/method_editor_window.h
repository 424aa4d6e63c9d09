#pragma once
// `tavrix-host edit METHOD`: the window that stands for the host's method
// editor. The method's segments in a list, the selected segment's
// configuration dialog embedded beside it; the devices, with the dialog of
// those the brick gives one; the variables; a Tools menu with the brick's
// commands; Save, which writes what changed into the method file; Run, which
// saves and runs the method with its status windows, and Stop, which stops
// that run.
//
// The window holds the method as text: adding, removing and moving
// segments, devices and variables edit that text and make the objects anew
// from it (an edit the method cannot take is refused and leaves all as it
// was); the objects' own edits join it on Save. Save writes it only when the
// file still holds what the window read, and otherwise asks. Closing with
// unsaved changes asks to save them; closing during a run asks to stop it.
//
// A missing or empty method file makes a new method: the window asks for its
// name, and the method gets its segments and devices in the window; Save
// then writes the file.
//
// The objects live while the window shows them: their devices are in the
// Platform (so that the commands find them). Their ports stay closed, free
// for a run by another program, and open only while a Tools command runs;
// a run from the window opens them itself. User-interface thread only.
#include <QAction>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "brick_library.h"
#include "host_exit.h"
#include "method_file_update.h"
#include "method_objects.h"
#include "run_engine.h"
#include "uikit/base_dialog.h"

namespace host {

class MethodEditorWindow : public QMainWindow {
public:
    // The window on the method, or what is wrong with the method file or
    // the brick (as `tavrix-host run` would say it).
    static std::variant<std::unique_ptr<MethodEditorWindow>, HostError> open(const std::string& methodPath,
                                                                             const std::string& brickPath);
    ~MethodEditorWindow() override;

    // Shows the configuration dialog of the segment in that row (the dialog
    // shown before hands its values to its segment first).
    void selectSegment(int row);
    // Writes the method into its file when anything changed; the error, if
    // any ("cancelled" when the user chose not to overwrite another
    // program's changes).
    std::optional<std::string> save();
    // Saves and starts a run of the method on the engine's thread, and
    // returns at once: true when it began (its output shows when it ends),
    // false when saving failed.
    bool run();
    // Stops the run the window started, if one runs, as Ctrl-C stops
    // `tavrix-host run`.
    void stopRun();
    bool isRunning() const { return running_; }
    // The exit status of the last run that ended (kExitBadMethod before any).
    int lastStatus() const { return lastStatus_; }
    // Opens the dialog of the device in that row: the brick's, if the brick
    // makes one for the device, else the window's own dialog of the
    // device's settings (a serial device's port chosen from the machine's
    // ports), whose values go into the method when it closes with OK.
    void configureDevice(int row);
    // The device's settings as the window's own dialog shows them: a serial
    // device's port (as the method writes it) first, then what its object writes.
    KeyValues deviceSettings(int row);
    // Writes the values that differ from deviceSettings into the device's
    // section; what refused them.
    std::optional<std::string> setDeviceSettings(int row, const KeyValues& settings);
    // True when the window holds changes that the file does not.
    bool isModified();

    // Structural edits; each returns what refused it. A new segment follows
    // the selected one (in its part), with the settings a fresh object of its
    // class writes; a new device or variable goes to the end.
    std::optional<std::string> addSegment(const std::string& className);
    // A new device is named `name` (empty: a free name from its class) and
    // has `settings` in place of the fresh object's (a serial device without
    // a Port gets COM1).
    std::optional<std::string> addDevice(const std::string& className, const std::string& name = "",
                                         const KeyValues& settings = {});
    // What the Device > Add menu does: asks the new device's name and
    // settings (a serial device's port from the machine's ports), then adds
    // it; what refused it (nothing when the user cancelled).
    std::optional<std::string> newDevice(const std::string& className);
    std::optional<std::string> addVariable(const std::string& name, const std::string& value);
    std::optional<std::string> setVariable(const std::string& name, const std::string& value);
    std::optional<std::string> removeSegment(int row);
    std::optional<std::string> removeDevice(int row);
    std::optional<std::string> removeVariable(int row);
    // Moves the row one up (-1) or down (+1); a segment moves between the main
    // and the post-test part at their border.
    std::optional<std::string> moveSegment(int row, int step);
    std::optional<std::string> moveDevice(int row, int step);
    std::optional<std::string> moveVariable(int row, int step);

    // The classes the add menus offer: the brick's segments; the brick's
    // devices and the host's power supplies.
    std::vector<std::string> segmentClasses() const;
    std::vector<std::string> deviceClasses() const;

    QListWidget* segmentList() const { return segments_; }
    QListWidget* deviceList() const { return devices_; }
    QListWidget* variableList() const { return variables_; }
    uikit::BaseDialog* segmentDialog() const { return segmentDialog_.get(); }
    QWidget* segmentDialogArea() const { return dialogArea_; }
    QMenu* toolsMenu() const { return tools_; }
    QMenu* segmentMenu() const { return segmentMenu_; }
    QMenu* deviceMenu() const { return deviceMenu_; }
    QMenu* variableMenu() const { return variableMenu_; }
    QPlainTextEdit* runLog() const { return log_; }
    QPushButton* configureButton() const { return configure_; }
    QAction* saveAction() const { return saveAction_; }
    QAction* runAction() const { return runAction_; }
    QAction* stopAction() const { return stopAction_; }
    QString statusText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Entry {
        std::string section;
        std::string label;
        BaseObject* object = nullptr;
        std::string dialogClass;  // empty: no dialog
        bool postTest = false;
    };

    // The settings a new device of a class starts with, and whether it is a
    // serial device.
    struct FreshDevice {
        KeyValues settings;
        bool serial = false;
        std::string displayName;
    };

    MethodEditorWindow(std::string methodPath, BrickLibrary brick);
    // Reads the file and makes the method from it; a missing or empty file
    // starts a new method, whose name the user gives.
    std::optional<HostError> load();
    // Makes the objects from the text; on an error nothing is made.
    std::optional<HostError> build(const std::string& text);
    // Takes the text as the method when its objects can be made from it, else
    // makes them again from the text before; the error, if any.
    std::optional<std::string> adopt(const std::string& text, const std::string& selectSection = "");
    // The objects' edits joined into the text.
    std::optional<std::string> foldObjectEdits();
    std::vector<SectionChanges> objectEdits(std::map<std::string, std::map<std::string, std::string>>* now);
    std::optional<std::string> setSegmentLists(std::string& text, const std::vector<std::string>& main,
                                               const std::vector<std::string>& post);
    std::optional<std::string> writeFile();
    bool confirmClose();
    void unload();
    void buildWidgets();
    void buildMenus();
    void buildToolsMenu();
    void fillLists();
    void closeSegmentDialog();
    void cancelSegmentEdit();
    void setRunning(bool running);
    void runCommand(const std::string& className);
    void editVariable(int row);
    void report(const std::optional<std::string>& error, const std::string& what);
    void note(const std::string& text);
    void showStatus(const std::string& text);
    std::string freeSectionName(std::string base) const;
    // The settings a fresh object of a class writes that its section can hold.
    static KeyValues freshSettings(BaseObject* fresh, const std::string& section);
    static std::map<std::string, std::string> configOf(BaseObject* object);
    // What the object writes, in its order.
    static KeyValues writtenSettings(BaseObject* object);
    std::variant<FreshDevice, std::string> freshDevice(const std::string& className) const;
    void updateConfigureButton();

    std::string methodPath_;
    BrickLibrary brick_;
    std::unique_ptr<MethodObjects> objects_;
    std::vector<Entry> segmentEntries_;
    std::vector<Entry> deviceEntries_;
    std::vector<std::pair<std::string, std::string>> variableEntries_;  // name, value as written
    // What each section's object wrote when the text last took its edits:
    // the edits since are what differs from it.
    std::map<std::string, std::map<std::string, std::string>> saved_;
    // The method as this window holds it, and what the file held when the
    // window last read or wrote it.
    std::string text_;
    std::string fileText_;

    QListWidget* segments_ = nullptr;
    QListWidget* devices_ = nullptr;
    QListWidget* variables_ = nullptr;
    QWidget* dialogArea_ = nullptr;
    QPushButton* configure_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QMenu* tools_ = nullptr;
    QMenu* segmentMenu_ = nullptr;
    QMenu* deviceMenu_ = nullptr;
    QMenu* variableMenu_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* runAction_ = nullptr;
    QAction* stopAction_ = nullptr;
    std::vector<QWidget*> editing_;  // disabled while a run lasts
    std::unique_ptr<uikit::BaseDialog> segmentDialog_;
    int shownSegment_ = -1;
    bool running_ = false;
    bool closeAfterRun_ = false;
    int selectedBeforeRun_ = -1;
    int lastStatus_ = kExitBadMethod;
    RunObserver observer_;  // told on the engine's thread, handed on to this one
    std::unique_ptr<std::ostringstream> runOut_;
    std::unique_ptr<std::ostringstream> runErr_;
    std::unique_ptr<RunEngine> engine_;

    void runEnded(int status);
};

}  // namespace host
