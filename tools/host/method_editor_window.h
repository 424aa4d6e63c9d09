#pragma once
// `tavrix-host edit METHOD`: the window that stands for the host's method
// editor. The method's segments in a list, the selected segment's
// configuration dialog embedded beside it; the devices, with the dialog of
// those the brick gives one; a Tools menu with the brick's commands; Save,
// which writes what the objects' writeConfig gives back into the method file;
// and Run, which saves and runs the method with its status windows.
//
// The objects live while the window shows them: their devices are in the
// Platform (so that the commands find them) with their ports open when they
// open. User-interface thread only.
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "brick_library.h"
#include "host_exit.h"
#include "method_objects.h"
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
    // Writes every changed setting into the method file; the error, if any.
    std::optional<std::string> save();
    // Saves, runs the method once and shows the run's output; the run's exit
    // status (kExitBadMethod when saving failed).
    int run();
    // Opens the dialog of the device in that row, if the brick has one.
    void configureDevice(int row);

    QListWidget* segmentList() const { return segments_; }
    QListWidget* deviceList() const { return devices_; }
    uikit::BaseDialog* segmentDialog() const { return segmentDialog_.get(); }
    QMenu* toolsMenu() const { return tools_; }
    QPlainTextEdit* runLog() const { return log_; }
    QPushButton* configureButton() const { return configure_; }

private:
    struct Entry {
        std::string section;
        std::string label;
        BaseObject* object = nullptr;
        std::string dialogClass;  // empty: no dialog
    };

    MethodEditorWindow(std::string methodPath, BrickLibrary brick);
    std::optional<HostError> load();
    void unload();
    void buildWidgets();
    void buildToolsMenu();
    void fillLists();
    void closeSegmentDialog();
    void runCommand(const std::string& className);
    void note(const std::string& text);
    static std::map<std::string, std::string> configOf(BaseObject* object);

    std::string methodPath_;
    BrickLibrary brick_;
    std::unique_ptr<MethodObjects> objects_;
    std::vector<Entry> segmentEntries_;
    std::vector<Entry> deviceEntries_;
    // What each section's object wrote when it was configured or last saved:
    // Save writes only what differs from it.
    std::map<std::string, std::map<std::string, std::string>> saved_;

    QListWidget* segments_ = nullptr;
    QListWidget* devices_ = nullptr;
    QWidget* dialogArea_ = nullptr;
    QPushButton* configure_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QMenu* tools_ = nullptr;
    std::unique_ptr<uikit::BaseDialog> segmentDialog_;
    int shownSegment_ = -1;
};

}  // namespace host
