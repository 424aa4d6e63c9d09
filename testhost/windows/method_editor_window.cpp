/*
 * Edits a method file in a window and runs it. The file's text is parsed into a plan, and the
 * brick library builds live segment and device objects from that plan; three lists, a per-segment
 * dialog and a Configure button then edit those objects. fileText_ holds the text last read from
 * or written to disk, and text_ holds the window's current method. Object edits are compared with
 * the saved_ snapshot and folded into text_ as section changes before a save. A run saves first,
 * drops the window's objects and hands the file path to a RunEngine; the window learns of the
 * run's end through runEnded, which rebuilds the objects from text_.
 */
#include "method_editor_window.h"

#include "observer_on_window_thread.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <tuple>

#include "basekit/base_command.h"
#include "devkit/generic_serial_device.h"
#include "method_editor_questions.h"
#include "method_plan.h"
#include "method_variables.h"
#include "platform/atomic_file.h"
#include "platform/whole_file.h"
#include "testkit/base_test_segment.h"
#include "uikit/main_window.h"
#include "uikit/modal_questions.h"
#include "uikit/string_resources.h"

namespace host {
namespace {

// Section names this file reads or writes directly: a new method gets a Method section holding its
// Name, and the Variables section fills the Variables list.
constexpr const char* kMethodSection = "Method";
constexpr const char* kVariablesSection = "Variables";

// Reads the whole file into `text`, capped at kMaxMethodFileBytes. Returns nothing on success, or
// a message naming the path and the reason. Unlike readFileOrNothing, a missing file is an error
// here.
std::optional<std::string> readFile(const std::string& path, std::string& text) {
    if (const int error = platform::readWholeFile(path, kMaxMethodFileBytes, text))
        return "cannot read " + path + ": " + platform::wholeFileErrorText(error, kMaxMethodFileBytes);
    return std::nullopt;
}

// A file that is not there reads as empty: a new method's file is made by
// its first save.
std::optional<std::string> readFileOrNothing(const std::string& path, std::string& text) {
    // Cleared first so that a missing file yields an empty text, whatever `text` held before.
    text.clear();
    if (const int error = platform::readWholeFile(path, kMaxMethodFileBytes, text)) {
        // ENOENT is the errno for a path that does not exist; every other read error is reported.
        if (error == ENOENT) return std::nullopt;
        return "cannot read " + path + ": " + platform::wholeFileErrorText(error, kMaxMethodFileBytes);
    }
    return std::nullopt;
}

// Returns the message of a result variant that holds a MethodTextError, or nothing when it holds
// the success value; used with the results of addSection and updateMethodText.
template <class Result>
std::optional<std::string> errorOf(const Result& result) {
    if (const auto* error = std::get_if<MethodTextError>(&result)) return error->message;
    return std::nullopt;
}

}  // namespace

// Builds a window for one method file; an empty brickPath means the default brick library. Fails
// with the library's error, or with load's error when the file cannot be read, parsed, planned or
// built, or when a new method is given no name. The lists are filled only after a successful load.
std::variant<std::unique_ptr<MethodEditorWindow>, HostError> MethodEditorWindow::open(const std::string& methodPath,
                                                                                      const std::string& brickPath) {
    auto loaded = BrickLibrary::open(brickPath.empty() ? defaultBrickPath() : brickPath);
    if (auto* error = std::get_if<HostError>(&loaded)) return *error;
    std::unique_ptr<MethodEditorWindow> window(
        new MethodEditorWindow(methodPath, std::get<BrickLibrary>(std::move(loaded))));
    if (auto error = window->load()) return *error;
    window->fillLists();
    return window;
}

// Construction only lays out widgets and menus and loads no method, so open calls load and
// fillLists afterwards. The menus consult brick_, which the initializer list sets before
// buildMenus runs. The window registers as the application's main window, and the destructor
// undoes that only if it is still registered.
MethodEditorWindow::MethodEditorWindow(std::string methodPath, BrickLibrary brick)
    : methodPath_(std::move(methodPath)), brick_(std::move(brick)) {
    // Questions and message boxes carry the host's name as their caption.
    if (uikit::appDisplayName().empty()) uikit::setAppDisplayName("tavrix-host");
    buildWidgets();
    buildMenus();
    buildToolsMenu();
    uikit::setApplicationMainWindow(this);
}

MethodEditorWindow::~MethodEditorWindow() {
    // A window that goes during a run (the program ends) stops it and lets
    // its end come here: the engine may still hand a window to this thread.
    if (engine_) engine_->control().requestStop(StopSource::Operator);
    while (running_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Once the run is over, the open segment dialog hands its values back and is destroyed before
    // unload releases the objects it edits.
    closeSegmentDialog();
    unload();
    if (uikit::applicationMainWindow() == this) uikit::setApplicationMainWindow(nullptr);
}

// Lays out two columns: on the left the three lists with the Configure, Save, Run and Stop
// buttons, and on the right the segment dialog area above the read-only run log.
void MethodEditorWindow::buildWidgets() {
    setWindowTitle("tavrix-host - " + QString::fromStdString(methodPath_));
    auto* central = new QWidget;
    auto* columns = new QHBoxLayout(central);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Segments"));
    segments_ = new QListWidget;
    // Stretch factors 2:1:1 give the Segments list half of the left column's spare height.
    left->addWidget(segments_, 2);
    left->addWidget(new QLabel("Devices"));
    devices_ = new QListWidget;
    left->addWidget(devices_, 1);
    configure_ = new QPushButton("Configure Device...");
    configure_->setEnabled(false);
    configure_->setObjectName("configureDevice");
    left->addWidget(configure_);
    left->addWidget(new QLabel("Variables"));
    variables_ = new QListWidget;
    left->addWidget(variables_, 1);
    auto* buttons = new QHBoxLayout;
    auto* saveButton = new QPushButton("Save");
    auto* runButton = new QPushButton("Run");
    auto* stopButton = new QPushButton("Stop");
    buttons->addWidget(saveButton);
    buttons->addWidget(runButton);
    buttons->addWidget(stopButton);
    left->addLayout(buttons);
    columns->addLayout(left, 0);

    auto* right = new QVBoxLayout;
    dialogArea_ = new QWidget;
    dialogArea_->setObjectName("segmentDialogArea");
    // Stretch factors 3:1 give the dialog area three quarters of the right column's spare height
    // and the run log one quarter.
    right->addWidget(dialogArea_, 3);
    right->addWidget(new QLabel("Run output"));
    log_ = new QPlainTextEdit;
    log_->setReadOnly(true);
    right->addWidget(log_, 1);
    columns->addLayout(right, 1);
    setCentralWidget(central);
    // Called for its side effect: QMainWindow creates the status bar on first use, so the bar
    // exists before any showStatus.
    statusBar();

    // Save, Run and Stop are actions so that a shortcut, a menu entry and a button all run the
    // same handler.
    saveAction_ = new QAction("&Save", this);
    saveAction_->setShortcut(QKeySequence::Save);
    runAction_ = new QAction("&Run", this);
    runAction_->setShortcut(QKeySequence(Qt::Key_F5));
    stopAction_ = new QAction("S&top", this);
    stopAction_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    stopAction_->setEnabled(false);
    // A failed save is reported in both the log and the status bar, and the method stays as it
    // was.
    connect(saveAction_, &QAction::triggered, this, [this] {
        if (auto error = save()) {
            note("Not saved: " + *error);
            showStatus("Not saved: " + *error);
        }
    });
    connect(runAction_, &QAction::triggered, this, [this] { run(); });
    connect(stopAction_, &QAction::triggered, this, [this] { stopRun(); });
    connect(saveButton, &QPushButton::clicked, saveAction_, &QAction::trigger);
    connect(runButton, &QPushButton::clicked, runAction_, &QAction::trigger);
    connect(stopButton, &QPushButton::clicked, stopAction_, &QAction::trigger);
    // The Stop button mirrors the Stop action's enabled state; the Save and Run buttons are in
    // editing_ instead, which setRunning toggles.
    connect(stopAction_, &QAction::enabledChanged, stopButton, &QPushButton::setEnabled);
    stopButton->setEnabled(false);
    // The Configure button follows the selection as well (updateConfigureButton).
    editing_ = {segments_, devices_, variables_, dialogArea_, saveButton, runButton};

    // Choosing a segment opens its dialog, while choosing a device only refreshes Configure.
    // Activating a device or a variable opens its editor for the row current at that moment.
    connect(segments_, &QListWidget::currentRowChanged, this, [this](int row) { selectSegment(row); });
    connect(devices_, &QListWidget::currentRowChanged, this, [this] { updateConfigureButton(); });
    connect(configure_, &QPushButton::clicked, this, [this] { configureDevice(devices_->currentRow()); });
    connect(devices_, &QListWidget::itemActivated, this, [this] { configureDevice(devices_->currentRow()); });
    connect(variables_, &QListWidget::itemActivated, this, [this] { editVariable(variables_->currentRow()); });
    resize(1000, 680);
}

// Builds the File menu and one menu each for segments, devices and variables. The list menus
// double as the lists' context menus and carry their Delete and Alt+Up/Down shortcuts.
void MethodEditorWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(saveAction_);
    file->addAction(runAction_);
    file->addAction(stopAction_);
    file->addSeparator();
    // Quit goes through close(), so it meets the same confirmation as closing the window
    // (closeEvent).
    QAction* quit = file->addAction("&Quit", this, [this] { close(); });
    quit->setShortcut(QKeySequence::Quit);

    // One menu per list, in the menu bar and as the list's context menu; its
    // Delete works on the list that has the focus.
    struct ListMenu {
        // Where the built menu is stored, so that setRunning can disable it during a run.
        QMenu** menu;
        const char* title;
        QListWidget* list;
        std::function<void()> add;  // null: a submenu of classes
        // Classes offered in the Add submenu; used only when `add` is null.
        std::vector<std::string> classes;
        // Adds one object of the given class and returns an error message or nothing.
        std::function<std::optional<std::string>(const std::string&)> addClass;
        // Take the row acted on (move also takes a step: -1 for up, +1 for down) and return an
        // error message or nothing.
        std::function<std::optional<std::string>(int)> remove;
        std::function<std::optional<std::string>(int, int)> move;
    };
    const ListMenu menus[] = {
        {&segmentMenu_, "&Segment", segments_, nullptr, segmentClasses(),
         [this](const std::string& c) { return addSegment(c); }, [this](int row) { return removeSegment(row); },
         [this](int row, int step) { return moveSegment(row, step); }},
        {&deviceMenu_, "&Device", devices_, nullptr, deviceClasses(),
         [this](const std::string& c) { return newDevice(c); }, [this](int row) { return removeDevice(row); },
         [this](int row, int step) { return moveDevice(row, step); }},
        {&variableMenu_, "&Variable", variables_,
         [this] {
             // The proposed name comes from freeSectionName and the value starts at 0; askVariable
             // may change both before addVariable runs.
             std::string name = freeSectionName("Variable"), value = "0";
             if (askVariable(this, name, value, false)) report(addVariable(name, value), "Not added");
         },
         {}, nullptr, [this](int row) { return removeVariable(row); },
         [this](int row, int step) { return moveVariable(row, step); }},
    };
    for (const ListMenu& m : menus) {
        QMenu* menu = menuBar()->addMenu(m.title);
        *m.menu = menu;
        // Only the Variable menu has a plain Add..., so its Edit... can always act on the
        // variables list.
        if (m.add) {
            menu->addAction("&Add...", this, m.add);
            menu->addAction("&Edit...", this, [this] { editVariable(variables_->currentRow()); });
        } else {
            QMenu* add = menu->addMenu("&Add");
            for (const std::string& className : m.classes) {
                // A class is labelled by its test-segment display name, else its device display
                // name, else its bare class name. For example, class X with device display name
                // Oven is listed as "Oven  (X)".
                const auto descriptor = brick_.describe(className, BrickDescriptor::kTestSegment);
                const auto device = brick_.describe(className, BrickDescriptor::kDevice);
                const std::string shown = descriptor ? descriptor->displayName()
                                          : device   ? device->displayName()
                                                     : className;
                // Copied out of `m`, an element of a local array, because the lambda runs after
                // buildMenus has returned.
                const auto addClass = m.addClass;
                add->addAction(QString::fromStdString(shown + "  (" + className + ")"), this,
                               [this, addClass, className] { report(addClass(className), "Not added"); });
            }
        }
        // Copied for the same reason: the lambdas below outlive the menus array.
        QListWidget* list = m.list;
        const auto remove = m.remove;
        const auto move = m.move;
        QAction* removeAction = menu->addAction("&Remove", this, [this, list, remove] {
            // With no current row (-1) nothing happens.
            if (list->currentRow() >= 0) report(remove(list->currentRow()), "Not removed");
        });
        // A widget-context shortcut fires only while its own list has the focus, which lets one
        // Delete key serve three lists; adding the action to the list is what makes the shortcut
        // active there.
        removeAction->setShortcut(QKeySequence::Delete);
        removeAction->setShortcutContext(Qt::WidgetShortcut);
        list->addAction(removeAction);
        // Move Up is step -1 on Alt+Up, and Move Down is step +1 on Alt+Down.
        for (const auto& [label, step, key] : {std::tuple{"Move &Up", -1, Qt::Key_Up}, std::tuple{"Move &Down", 1, Qt::Key_Down}}) {
            QAction* action = menu->addAction(label, this, [this, list, move, step] {
                if (list->currentRow() >= 0) report(move(list->currentRow(), step), "Not moved");
            });
            action->setShortcut(QKeySequence(Qt::ALT | key));
            action->setShortcutContext(Qt::WidgetShortcut);
            list->addAction(action);
        }
        // Right-clicking a list pops up the same menu at the click point, mapped from viewport to
        // screen coordinates.
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this,
                [list, menu](const QPoint& at) { menu->exec(list->viewport()->mapToGlobal(at)); });
    }
}

// Adds one Tools entry for each command class the brick describes, labelled with that class's
// display name.
void MethodEditorWindow::buildToolsMenu() {
    tools_ = menuBar()->addMenu("&Tools");
    for (const auto& descriptor : brick_.descriptors()) {
        if (descriptor->kind() != BrickDescriptor::kCommand) continue;
        const std::string className = descriptor->className();
        // The class name is captured by value, and each click produces a new command object.
        tools_->addAction(QString::fromStdString(descriptor->displayName()), this,
                          [this, className] { runCommand(className); });
    }
}

// Makes a command from the brick and runs it; `object` owns the command and deletes it when this
// returns.
void MethodEditorWindow::runCommand(const std::string& className) {
    std::unique_ptr<BaseObject> object = brick_.produce(className);
    auto* command = dynamic_cast<BaseCommand*>(object.get());
    if (command == nullptr) {
        note("The brick made no command " + className);
        return;
    }
    // The command talks to the method's devices: their ports are open while
    // it runs, and only then. A command that needs a port that did not open says so.
    if (objects_)
        if (auto error = objects_->openPorts()) note(error->message);
    // The command runs even when a port failed to open; that failure is only noted in the log.
    command->doCommand();
    // Closed again straight after the command, so the ports are open only while it runs.
    if (objects_) objects_->closePorts();
}

// Gets an object's settings by having it write its configuration into a scratch IniStorage and
// splitting the text back into key/value pairs, in written order. Objects that are neither devices
// nor models yield no pairs. Each line splits at its first '=', so "Cmd=A=B" gives key Cmd and
// value "A=B"; lines with no '=', such as headers and blanks, are skipped.
KeyValues MethodEditorWindow::writtenSettings(BaseObject* object) {
    IniStorage storage;
    if (auto* device = dynamic_cast<BaseDevice*>(object))
        device->writeConfig(&storage);
    else if (auto* model = dynamic_cast<BaseModel*>(object))
        model->writeConfig(&storage);
    KeyValues values;
    std::istringstream lines(storage.toText());
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) values.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return values;
}

// The same pairs as a map, for comparison by key; when a key is written twice, the later value
// wins.
std::map<std::string, std::string> MethodEditorWindow::configOf(BaseObject* object) {
    std::map<std::string, std::string> values;
    for (auto& [key, value] : writtenSettings(object)) values[key] = std::move(value);
    return values;
}

// Reads the method file, where a missing file reads as empty, and builds from it. fileText_ keeps
// the text exactly as read, while text_ may gain a Method section. For a new method the two
// therefore differ, and the window counts as modified until it is saved.
std::optional<HostError> MethodEditorWindow::load() {
    std::string text;
    if (auto error = readFileOrNothing(methodPath_, text)) return HostError{kExitBadMethod, *error};
    fileText_ = text;
    auto parsed = parseIniText(text);
    if (const auto* ini = std::get_if<IniText>(&parsed); ini != nullptr && ini->sections.empty()) {
        // Nothing but blanks and comments: a new method, which the comments
        // stay above.
        std::string name = std::filesystem::path(methodPath_).stem().string();
        if (!askMethodName(this, methodPath_, name))
            return HostError{kExitBadMethod, methodPath_ + ": no new method made: it was given no name"};
        // The new Method section holds only the Name entry.
        auto made = addSection(text, kMethodSection, {{"Name", name}});
        if (auto error = errorOf(made)) return HostError{kExitBadMethod, methodPath_ + ": " + *error};
        text = std::get<std::string>(std::move(made));
        note("New method " + name + ": add its segments and devices, then save it");
        showStatus("New method " + name);
    }
    // text_ is set only when the text builds.
    if (auto error = build(text)) return error;
    text_ = text;
    return std::nullopt;
}

// Turns a method text into live objects and list entries. It parses the text, plans it for editing
// against the method file's folder, declares the variables, then has MethodObjects build the
// segments and devices with the brick. A failure at any of these steps returns before objects_ and
// the entries are replaced. On success, saved_ holds each object's settings as just built.
std::optional<HostError> MethodEditorWindow::build(const std::string& text) {
    auto parsed = parseIniText(text);
    if (auto* error = std::get_if<std::string>(&parsed)) return HostError{kExitBadMethod, methodPath_ + ": " + *error};
    const IniText& ini = std::get<IniText>(parsed);
    // Relative paths are planned against the folder of the file's absolute path: methods/oven.ini,
    // opened from C:/work, plans against C:/work/methods.
    const std::string folder = std::filesystem::absolute(std::filesystem::path(methodPath_)).parent_path().string();
    auto planned = planMethod(ini, folder, PlanFor::kEditing);
    if (auto* error = std::get_if<std::string>(&planned)) return HostError{kExitBadMethod, methodPath_ + ": " + *error};
    const MethodPlan plan = std::get<MethodPlan>(std::move(planned));
    if (auto error = declareVariables(plan.variables)) return *error;
    auto built = MethodObjects::build(plan, brick_);
    if (auto* error = std::get_if<HostError>(&built)) return *error;
    objects_ = std::get<std::unique_ptr<MethodObjects>>(std::move(built));

    // Entries hold raw pointers into objects_, so they are rebuilt whenever objects_ is replaced.
    segmentEntries_.clear();
    deviceEntries_.clear();
    variableEntries_.clear();
    saved_.clear();
    auto addSegments = [this](const std::vector<testkit::SequencedSegment>& list, bool postTest) {
        for (const auto& sequenced : list) {
            const std::string className = sequenced.segment->GetRuntimeClass()->className;
            const auto descriptor = brick_.describe(className, BrickDescriptor::kTestSegment);
            // Post-test segments get a " [post-test]" suffix and keep their flag. Without a
            // descriptor, the label has no display name and the dialog class stays empty.
            Entry entry{sequenced.section, sequenced.section + (postTest ? " [post-test]" : ""), sequenced.segment, "",
                        postTest};
            if (descriptor) {
                entry.label += "  (" + descriptor->displayName() + ")";
                entry.dialogClass = descriptor->viewClassName().value_or("");
            }
            segmentEntries_.push_back(entry);
            // The baseline objectEdits compares against: a key whose value later differs from this
            // is written back to the text.
            saved_[entry.section] = configOf(entry.object);
        }
    };
    addSegments(objects_->segments(), false);
    addSegments(objects_->postTest(), true);
    for (const auto& device : objects_->devices()) {
        const std::string className = device.device->runtimeClassName();
        Entry entry{device.section, "", device.device, "", false};
        if (const auto descriptor = brick_.describe(className, BrickDescriptor::kDevice)) {
            // Only dialogs that the brick itself makes have a home here.
            const std::string view = descriptor->viewClassName().value_or("");
            // The view class is produced once only as a check and dropped at once. Devices without
            // such a dialog get the generic settings question in configureDevice.
            if (!view.empty() && brick_.produce(view) != nullptr) entry.dialogClass = view;
        }
        deviceEntries_.push_back(entry);
        saved_[entry.section] = configOf(entry.object);
    }
    // Quoted values get their quotes back, so a quoted V12 is listed as "V12", as the file writes
    // it.
    if (const IniSection* variables = ini.find(kVariablesSection))
        for (const IniEntry& entry : variables->entries)
            variableEntries_.emplace_back(entry.key, entry.quoted ? "\"" + entry.value + "\"" : entry.value);
    return std::nullopt;
}

// Drops the entries before the objects they point into. variableEntries_ and saved_ are kept until
// build replaces them.
void MethodEditorWindow::unload() {
    segmentEntries_.clear();
    deviceEntries_.clear();
    objects_.reset();
}

// Replaces the window's method with `text`, rebuilding everything, and returns the build error
// when the text is refused. The open segment dialog is closed first because its object is about to
// be destroyed. On refusal the previous text_ is built again so the window keeps working, and a
// second failure is only noted. Afterwards, the row whose section is selectSection is selected in
// whichever list holds it.
std::optional<std::string> MethodEditorWindow::adopt(const std::string& text, const std::string& selectSection) {
    closeSegmentDialog();
    unload();
    std::optional<std::string> refused;
    if (auto error = build(text)) {
        refused = error->message;
        if (auto again = build(text_)) note(again->message);
    } else {
        text_ = text;
    }
    fillLists();
    for (std::size_t row = 0; row < segmentEntries_.size(); ++row)
        if (segmentEntries_[row].section == selectSection) segments_->setCurrentRow(static_cast<int>(row));
    for (std::size_t row = 0; row < deviceEntries_.size(); ++row)
        if (deviceEntries_[row].section == selectSection) devices_->setCurrentRow(static_cast<int>(row));
    for (std::size_t row = 0; row < variableEntries_.size(); ++row)
        if (variableEntries_[row].first == selectSection) variables_->setCurrentRow(static_cast<int>(row));
    return refused;
}

void MethodEditorWindow::fillLists() {
    // Signals are blocked so that clearing and refilling does not move the current row through
    // selectSegment, which would close and open dialogs.
    segments_->blockSignals(true);
    segments_->clear();
    for (const Entry& entry : segmentEntries_) segments_->addItem(QString::fromStdString(entry.label));
    segments_->blockSignals(false);
    devices_->clear();
    for (const Entry& entry : deviceEntries_) {
        // Device entries always point at BaseDevice objects, since build fills them from
        // objects_->devices().
        auto* device = static_cast<BaseDevice*>(entry.object);
        devices_->addItem(QString::fromStdString(device->getDisplayName() + "  (" + device->runtimeClassName() + ")"));
    }
    variables_->clear();
    for (const auto& [name, value] : variableEntries_) variables_->addItem(QString::fromStdString(name + " = " + value));
    updateConfigureButton();
    // The lists are as wide as their longest entry, so that none is cut.
    int width = 0;
    // Each list needs its widest item plus two frame widths plus room for a vertical scroll bar;
    // all three lists take the largest of these, so the column has one width.
    for (QListWidget* list : {segments_, devices_, variables_})
        width = std::max(width, list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                                    list->verticalScrollBar()->sizeHint().width());
    for (QListWidget* list : {segments_, devices_, variables_}) list->setMinimumWidth(width);
}

// setNewValues hands the dialog's edits to its object before the dialog is destroyed; with no
// dialog open, this does nothing.
void MethodEditorWindow::closeSegmentDialog() {
    if (!segmentDialog_) return;
    segmentDialog_->setNewValues();
    segmentDialog_.reset();
    shownSegment_ = -1;
}

void MethodEditorWindow::cancelSegmentEdit() {
    // The dialog ended itself (Escape, or a Cancel of its own): its edits
    // since it last handed them back are dropped, and it stays in its place.
    if (!segmentDialog_) return;
    // getCurrentValues refills the fields from the object, dropping the edits not yet handed back,
    // and show() brings back the dialog that finishing hid.
    segmentDialog_->getCurrentValues();
    segmentDialog_->show();
    showStatus("Edit cancelled");
}

// Shows the dialog of the segment at `row` in the dialog area, closing any other dialog and
// handing its values back. Reselecting the shown row keeps its dialog. An out-of-range row, such
// as -1 from an emptied list, only closes the dialog, and a segment without a dialog class shows
// nothing.
void MethodEditorWindow::selectSegment(int row) {
    if (row == shownSegment_ && segmentDialog_) return;
    closeSegmentDialog();
    if (row < 0 || row >= static_cast<int>(segmentEntries_.size())) return;
    // When this is called directly, as runEnded does, the list may point at another row; the row
    // is set with signals blocked so this function is not entered again.
    if (segments_->currentRow() != row) {
        segments_->blockSignals(true);
        segments_->setCurrentRow(row);
        segments_->blockSignals(false);
    }
    const Entry& entry = segmentEntries_[static_cast<std::size_t>(row)];
    if (entry.dialogClass.empty()) return;
    std::unique_ptr<BaseObject> made = brick_.produce(entry.dialogClass);
    auto* dialog = dynamic_cast<uikit::BaseDialog*>(made.get());
    if (dialog == nullptr) {
        note("The brick made no dialog " + entry.dialogClass);
        return;
    }
    // `made` gives up the object so that segmentDialog_ alone owns and deletes it.
    made.release();
    segmentDialog_.reset(dialog);
    // makeDialog reports success as 1; any other result drops the dialog again.
    if (dialog->makeDialog(dialogArea_, entry.object) != 1) {
        segmentDialog_.reset();
        note("The dialog " + entry.dialogClass + " could not be made");
        return;
    }
    // The fields load from the segment object, and the dialog sits at the area's top-left corner.
    dialog->getCurrentValues();
    dialog->move(0, 0);
    dialog->show();
    // finished fires on Escape or on the dialog's own Cancel; the dialog is then refilled from its
    // object rather than closed.
    connect(dialog, &QDialog::finished, this, [this] { cancelSegmentEdit(); });
    shownSegment_ = row;
}

void MethodEditorWindow::updateConfigureButton() {
    // Every device writes at least its display name, so every device has
    // settings to configure.
    const int row = devices_->currentRow();
    configure_->setEnabled(!running_ && row >= 0 && row < static_cast<int>(deviceEntries_.size()));
}

// Lets the user change a device's settings, through the brick's own dialog when build found one,
// or else through the generic settings question. Does nothing during a run and for rows outside
// the list.
void MethodEditorWindow::configureDevice(int row) {
    if (running_ || row < 0 || row >= static_cast<int>(deviceEntries_.size())) return;
    const Entry& entry = deviceEntries_[static_cast<std::size_t>(row)];
    if (entry.dialogClass.empty()) {
        auto* device = static_cast<BaseDevice*>(entry.object);
        DeviceQuestion question;
        // The device's name is its section name minus kDeviceSectionPrefix, and it is fixed
        // because the section carries it.
        question.title = "Configure " + entry.section.substr(std::strlen(kDeviceSectionPrefix)) + "  (" +
                         device->runtimeClassName() + ")";
        question.name = entry.section.substr(std::strlen(kDeviceSectionPrefix));
        question.nameFixed = true;
        question.settings = deviceSettings(row);
        // Only generic serial devices get a port chooser, for their kPortKey setting; every other
        // value is typed.
        if (dynamic_cast<GenericSerialDevice*>(device) != nullptr) question.portKey = MethodObjects::kPortKey;
        // The answers reach setDeviceSettings only on OK, and any error it returns is reported.
        if (askDeviceSettings(this, question)) report(setDeviceSettings(row, question.settings), "Not changed");
        return;
    }
    std::unique_ptr<BaseObject> made = brick_.produce(entry.dialogClass);
    auto* dialog = dynamic_cast<uikit::BaseDialog*>(made.get());
    if (dialog == nullptr) return;
    // The brick's dialog edits the device object directly, running modally as a dialog over this
    // window. Its changes reach the text later, when objectEdits compares them against saved_.
    dialog->makeDialog(this, entry.object);
    dialog->setParent(this, Qt::Dialog);
    dialog->doModal();
    // The device's display name may have changed, so the lists are refilled and the row is
    // selected again.
    fillLists();
    devices_->setCurrentRow(row);
}

// Lists, per segment and device section, the settings whose current value differs from saved_ or
// that saved_ lacks; keys that vanished are not listed. An open segment dialog hands back its
// edits first. For example, saved {Name=A, Rate=1} and now {Name=A, Rate=2} give one change,
// Rate=2. When `now` is given, it receives every section's full current settings.
std::vector<SectionChanges> MethodEditorWindow::objectEdits(
    std::map<std::string, std::map<std::string, std::string>>* now) {
    if (segmentDialog_) segmentDialog_->setNewValues();
    std::vector<SectionChanges> changes;
    for (const auto* list : {&segmentEntries_, &deviceEntries_}) {
        for (const Entry& entry : *list) {
            SectionChanges change{entry.section, {}};
            auto values = configOf(entry.object);
            // operator[] adds an empty snapshot for an unknown section, so all of that section's
            // keys then count as changed.
            const auto& before = saved_[entry.section];
            for (const auto& [key, value] : values) {
                const auto old = before.find(key);
                if (old == before.end() || old->second != value) change.values.emplace_back(key, value);
            }
            if (now != nullptr) (*now)[entry.section] = std::move(values);
            if (!change.values.empty()) changes.push_back(std::move(change));
        }
    }
    return changes;
}

// Writes pending object edits into text_. saved_ moves to the new values only after the text has
// updated, so a failure leaves the edits pending for the next try.
std::optional<std::string> MethodEditorWindow::foldObjectEdits() {
    std::map<std::string, std::map<std::string, std::string>> now;
    const auto changes = objectEdits(&now);
    if (changes.empty()) return std::nullopt;
    auto updated = updateMethodText(text_, changes);
    if (auto error = errorOf(updated)) return methodPath_ + ": " + *error;
    text_ = std::get<std::string>(std::move(updated));
    saved_ = std::move(now);
    return std::nullopt;
}

// Through objectEdits, this also hands an open segment dialog's edits to its object.
bool MethodEditorWindow::isModified() { return text_ != fileText_ || !objectEdits(nullptr).empty(); }

// Folds object edits into text_, then compares the file on disk with fileText_ before writing.
// With nothing to save, it only offers to reload a file that another program changed. With changes
// and a file that differs or cannot be read, the user picks Reload, Overwrite or Cancel. Escape
// picks Cancel (index 2), and closing the box gives -1, which also cancels.
std::optional<std::string> MethodEditorWindow::save() {
    if (auto error = foldObjectEdits()) return error;
    std::string onDisk;
    // A missing file reads as empty, so it counts as changed whenever the window had read any
    // text.
    const auto unreadable = readFileOrNothing(methodPath_, onDisk);
    if (text_ == fileText_) {
        showStatus("No changes to save");
        // Nothing of this window's to lose: another program's version is
        // offered so that the window does not go on showing what the file
        // no longer holds.
        if (!unreadable && onDisk != fileText_ &&
            askWithButtons(this, methodPath_ + " was changed by another program since this window read it.\n\nReload it?",
                {"&Reload", "Cancel"}, 1) == 0) {
            if (auto error = adopt(onDisk)) return "the file could not be reloaded: " + *error;
            fileText_ = onDisk;
            showStatus("Reloaded " + methodPath_);
        }
        return std::nullopt;
    }
    if (unreadable || onDisk != fileText_) {
        const std::string what = unreadable ? *unreadable : methodPath_ + " was changed by another program";
        const int answer = askWithButtons(this,
                               what + " since this window read it.\n\nReload it (this window's changes are lost), "
                                      "or overwrite it with this window's method?",
                               {"&Reload", "&Overwrite", "Cancel"}, 2);
        if (answer == 0) {
            std::string text;
            // This reload uses readFile, so a missing file is an error here.
            if (auto error = readFile(methodPath_, text)) return error;
            if (auto error = adopt(text)) return "the file could not be reloaded: " + *error;
            fileText_ = text;
            showStatus("Reloaded " + methodPath_);
            note("Reloaded " + methodPath_ + ": this window's changes were dropped");
            return std::nullopt;
        }
        // Overwrite (1) falls through to the write; any other answer returns the text "cancelled",
        // which callers report as not saved.
        if (answer != 1) return std::string("cancelled");
    }
    return writeFile();
}

// Writes text_ through platform::writeFileAtomically and shows a failure's error number through
// strerror. fileText_ follows only a successful write, so after a failure the window stays
// modified.
std::optional<std::string> MethodEditorWindow::writeFile() {
    if (const int error = platform::writeFileAtomically(methodPath_, text_))
        return "cannot write " + methodPath_ + ": " + std::strerror(error);
    fileText_ = text_;
    // A method still being made may have no segment yet; a run refuses it
    // until it has one.
    const std::string unfinished = segmentEntries_.empty() ? " (no segments yet: a run needs one)" : "";
    note("Saved " + methodPath_ + unfinished);
    showStatus("Saved " + methodPath_ + unfinished);
    return std::nullopt;
}

// Locks the editing widgets and the list and Tools menus during a run, and frees them afterwards.
// The File menu stays enabled so that Stop and Quit remain reachable, while its Save and Run
// actions are disabled.
void MethodEditorWindow::setRunning(bool running) {
    running_ = running;
    for (QWidget* widget : editing_) widget->setEnabled(!running);
    updateConfigureButton();
    for (QMenu* menu : {segmentMenu_, deviceMenu_, variableMenu_, tools_}) menu->setEnabled(!running);
    saveAction_->setEnabled(!running);
    runAction_->setEnabled(!running);
    stopAction_->setEnabled(running);
}

// Starts the method in a RunEngine. Returns false when a run is already going, or when the save
// failed, in which case lastStatus_ is set to kExitBadMethod. The method is saved first because
// the engine receives the file's path, not text_.
bool MethodEditorWindow::run() {
    if (running_) return false;
    if (auto error = save()) {
        note("Not run, not saved: " + *error);
        showStatus("Not run, not saved: " + *error);
        lastStatus_ = kExitBadMethod;
        return false;
    }
    // Remembered so that runEnded can reopen the same segment's dialog.
    selectedBeforeRun_ = shownSegment_;
    closeSegmentDialog();
    unload();  // the run makes its own objects and opens the ports itself
    setRunning(true);
    RunOptions options;
    options.methodPath = methodPath_;
    options.brickPath = brick_.path();
    options.questionsInWindows = true;
    options.windowParent = this;
    // The observer is made once, wrapped by observerOnWindowThread, and reused by later runs.
    if (!observer_.runEnded) {
        RunObserver onThisThread;
        onThisThread.runEnded = [this](int status) { runEnded(status); };
        observer_ = observerOnWindowThread(this, std::move(onThisThread));
    }
    options.observer = &observer_;
    note("Running " + methodPath_);
    showStatus("Running");
    // The engine writes into these streams, which the window owns and runEnded reads.
    runOut_ = std::make_unique<std::ostringstream>();
    runErr_ = std::make_unique<std::ostringstream>();
    // The run goes on after this returns, and its end arrives through runEnded.
    engine_ = std::make_unique<RunEngine>(options, *runOut_, *runErr_);
    return true;
}

// Ends a run: it waits for the engine and logs the engine's error output, then its normal output
// and the exit status. It then rebuilds the objects from text_, unlocks the window and reopens the
// segment dialog shown before the run.
void MethodEditorWindow::runEnded(int status) {
    if (engine_) engine_->wait();  // its thread has told its last
    engine_.reset();
    lastStatus_ = status;
    note(runErr_->str() + runOut_->str() + "exit status " + std::to_string(status));
    if (auto error = build(text_)) note(error->message);
    fillLists();
    setRunning(false);
    showStatus("Run ended, exit status " + std::to_string(status));
    selectSegment(selectedBeforeRun_);
    // Queued with a zero timer so that close, and the closeEvent it raises, run after this handler
    // returns rather than inside it.
    if (closeAfterRun_) QTimer::singleShot(0, this, [this] { close(); });
}

// Asks the engine to stop on the operator's behalf and shows its answer; the run itself ends
// later, through runEnded.
void MethodEditorWindow::stopRun() {
    if (!running_ || !engine_) return;
    const StopAnswer answer = engine_->control().requestStop(StopSource::Operator);
    const std::string text = stopAnswerText(answer, StopSource::Operator);
    note(text);
    showStatus(text);
}

// Decides whether the window may close. During a run, a confirmed close stops the run but refuses
// for now, and closeAfterRun_ makes runEnded close the window again. Otherwise unsaved changes
// offer Save, Discard or Cancel, where Escape and closing the box both cancel. A failed save keeps
// the window open.
bool MethodEditorWindow::confirmClose() {
    if (running_) {
        const int answer = askWithButtons(this, "A run is in progress. Stop it and close the window?", {"&Stop and Close", "Cancel"}, 1);
        if (answer != 0) return false;
        closeAfterRun_ = true;
        stopRun();
        return false;  // the window closes once the run has ended
    }
    if (!isModified()) return true;
    const int answer = askWithButtons(this, "The method " + methodPath_ + " has unsaved changes.\n\nSave them before closing?",
                           {"&Save", "&Discard", "Cancel"}, 2);
    if (answer == 1) return true;
    if (answer != 0) return false;
    if (auto error = save()) {
        note("Not saved: " + *error);
        showStatus("Not saved: " + *error);
        return false;
    }
    return true;
}

void MethodEditorWindow::closeEvent(QCloseEvent* event) {
    if (confirmClose())
        event->accept();
    else
        event->ignore();
}

// Logs and shows "what: error", for example "Not added: " followed by the message; does nothing
// when there is no error.
void MethodEditorWindow::report(const std::optional<std::string>& error, const std::string& what) {
    if (!error) return;
    note(what + ": " + *error);
    showStatus(what + ": " + *error);
}

// Appends one line to the run log; with no log widget, it writes nothing.
void MethodEditorWindow::note(const std::string& text) {
    if (log_ != nullptr) log_->appendPlainText(QString::fromStdString(text));
}

void MethodEditorWindow::showStatus(const std::string& text) { statusBar()->showMessage(QString::fromStdString(text)); }

// The status bar's current message, which is empty once the message has been cleared.
QString MethodEditorWindow::statusText() const { return statusBar()->currentMessage(); }

}  // namespace host
