/*
 * Edits a method file through the objects its brick makes. open() loads the brick, and load()
 * reads the method file, declares its variables, builds the objects and records each section's
 * configuration in saved_; fillLists then shows the entries. Selecting a segment embeds a dialog
 * the brick produces, and a device's dialog opens modally. save() flushes the shown dialog, diffs
 * each object's configuration against saved_, and writes only changed keys with updateMethodText.
 * run() saves, frees the objects so the run can build its own, runs the method, and then reloads
 * and reselects.
 */
#include "method_editor_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "basekit/base_command.h"
#include "method_file_update.h"
#include "method_plan.h"
#include "method_runner.h"
#include "method_variables.h"
#include "platform/atomic_file.h"
#include "testkit/base_test_segment.h"
#include "uikit/main_window.h"

namespace host {
namespace {

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::variant<std::unique_ptr<MethodEditorWindow>, HostError> MethodEditorWindow::open(const std::string& methodPath,
                                                                                      const std::string& brickPath) {
    // An empty brick path means defaultBrickPath(), and a brick error is returned unchanged.
    auto loaded = BrickLibrary::open(brickPath.empty() ? defaultBrickPath() : brickPath);
    if (auto* error = std::get_if<HostError>(&loaded)) return *error;
    // Plain new because the constructor is private, which std::make_unique cannot reach.
    std::unique_ptr<MethodEditorWindow> window(
        new MethodEditorWindow(methodPath, std::get<BrickLibrary>(std::move(loaded))));
    // On a load error the unique_ptr destroys the half-built window, whose destructor copes with
    // empty entries.
    if (auto error = window->load()) return *error;
    window->fillLists();
    return window;
}

MethodEditorWindow::MethodEditorWindow(std::string methodPath, BrickLibrary brick)
    : methodPath_(std::move(methodPath)), brick_(std::move(brick)) {
    buildWidgets();
    buildToolsMenu();
    // The destructor clears the main window only if it is still this one.
    uikit::setApplicationMainWindow(this);
}

MethodEditorWindow::~MethodEditorWindow() {
    // The dialog is closed first so setNewValues still reaches a live segment before unload()
    // destroys the objects.
    closeSegmentDialog();
    unload();
    if (uikit::applicationMainWindow() == this) uikit::setApplicationMainWindow(nullptr);
}

void MethodEditorWindow::buildWidgets() {
    setWindowTitle("tavrix-host - " + QString::fromStdString(methodPath_));
    auto* central = new QWidget;
    auto* columns = new QHBoxLayout(central);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Segments"));
    segments_ = new QListWidget;
    left->addWidget(segments_, 2);
    left->addWidget(new QLabel("Devices"));
    devices_ = new QListWidget;
    left->addWidget(devices_, 1);
    // Stays disabled until a device row whose entry has a dialog class is selected.
    configure_ = new QPushButton("Configure Device...");
    configure_->setEnabled(false);
    left->addWidget(configure_);
    auto* buttons = new QHBoxLayout;
    auto* saveButton = new QPushButton("Save");
    auto* runButton = new QPushButton("Run");
    buttons->addWidget(saveButton);
    buttons->addWidget(runButton);
    left->addLayout(buttons);
    columns->addLayout(left, 0);

    auto* right = new QVBoxLayout;
    dialogArea_ = new QWidget;
    dialogArea_->setObjectName("segmentDialogArea");
    right->addWidget(dialogArea_, 3);
    right->addWidget(new QLabel("Run output"));
    log_ = new QPlainTextEdit;
    log_->setReadOnly(true);
    right->addWidget(log_, 1);
    columns->addLayout(right, 1);
    setCentralWidget(central);

    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("&Save", this, [this] {
        if (auto error = save()) note("Not saved: " + *error);
    });
    file->addAction("&Run", this, [this] { run(); });
    file->addAction("&Quit", this, [this] { close(); });

    connect(segments_, &QListWidget::currentRowChanged, this, [this](int row) { selectSegment(row); });
    connect(devices_, &QListWidget::currentRowChanged, this, [this](int row) {
        // currentRowChanged gives -1 when the list is cleared, which disables the button.
        configure_->setEnabled(row >= 0 && row < static_cast<int>(deviceEntries_.size()) &&
                               !deviceEntries_[static_cast<std::size_t>(row)].dialogClass.empty());
    });
    connect(configure_, &QPushButton::clicked, this, [this] { configureDevice(devices_->currentRow()); });
    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (auto error = save()) note("Not saved: " + *error);
    });
    connect(runButton, &QPushButton::clicked, this, [this] { run(); });
    resize(900, 600);
}

void MethodEditorWindow::buildToolsMenu() {
    tools_ = menuBar()->addMenu("&Tools");
    for (const auto& descriptor : brick_.descriptors()) {
        // Only command descriptors get a menu item, and className is copied into the lambda so it
        // outlives the loop variable.
        if (descriptor->kind() != BrickDescriptor::kCommand) continue;
        const std::string className = descriptor->className();
        tools_->addAction(QString::fromStdString(descriptor->displayName()), this,
                          [this, className] { runCommand(className); });
    }
}

void MethodEditorWindow::runCommand(const std::string& className) {
    // The command object lives only for this call and is destroyed after doCommand returns.
    std::unique_ptr<BaseObject> object = brick_.produce(className);
    auto* command = dynamic_cast<BaseCommand*>(object.get());
    if (command == nullptr) {
        note("The brick made no command " + className);
        return;
    }
    command->doCommand();
}

// Each line with an '=' splits at its first '=', so "gain=2=x" gives key "gain" and value "2=x".
// Lines without '=' are skipped, and a repeated key keeps its last value. An object that is
// neither device nor model gives an empty map.
std::map<std::string, std::string> MethodEditorWindow::configOf(BaseObject* object) {
    IniStorage storage;
    if (auto* device = dynamic_cast<BaseDevice*>(object))
        device->writeConfig(&storage);
    else if (auto* model = dynamic_cast<BaseModel*>(object))
        model->writeConfig(&storage);
    std::map<std::string, std::string> values;
    std::istringstream lines(storage.toText());
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

std::optional<HostError> MethodEditorWindow::load() {
    auto planned = readMethodFile(methodPath_);
    if (auto* error = std::get_if<HostError>(&planned)) return *error;
    const MethodPlan plan = std::get<MethodPlan>(std::move(planned));
    // Variables are declared before the objects are built, so the VariableManager holds this
    // method's variables when build runs.
    if (auto error = declareVariables(plan.variables)) return *error;
    auto built = MethodObjects::build(plan, brick_);
    if (auto* error = std::get_if<HostError>(&built)) return *error;
    objects_ = std::get<std::unique_ptr<MethodObjects>>(std::move(built));
    // The editor works without the devices; a command that needs one says so.
    if (auto error = objects_->openPorts()) note(error->message);

    // Cleared here because load() also runs again after each run.
    segmentEntries_.clear();
    deviceEntries_.clear();
    saved_.clear();
    // part only marks the label: section "S2" with " [post-test]" and descriptor name "Average"
    // shows as "S2 [post-test]  (Average)", while saved_ is still keyed by "S2".
    auto addSegments = [this](const std::vector<testkit::SequencedSegment>& list, const char* part) {
        for (const auto& sequenced : list) {
            const std::string className = sequenced.segment->GetRuntimeClass()->className;
            const auto descriptor = brick_.describe(className, BrickDescriptor::kTestSegment);
            Entry entry{sequenced.section, sequenced.section + part, sequenced.segment, ""};
            if (descriptor) {
                entry.label += "  (" + descriptor->displayName() + ")";
                entry.dialogClass = descriptor->viewClassName().value_or("");
            }
            segmentEntries_.push_back(entry);
            // This snapshot is the baseline that save() diffs against.
            saved_[entry.section] = configOf(entry.object);
        }
    };
    addSegments(objects_->segments(), "");
    addSegments(objects_->postTest(), " [post-test]");
    for (const auto& device : objects_->devices()) {
        const std::string className = device.device->runtimeClassName();
        Entry entry{device.section, "", device.device, ""};
        if (const auto descriptor = brick_.describe(className, BrickDescriptor::kDevice)) {
            // Only dialogs that the brick itself makes have a home here.
            const std::string view = descriptor->viewClassName().value_or("");
            // The produced view is a temporary destroyed at once; it only tests that the brick can
            // make this class.
            if (!view.empty() && brick_.produce(view) != nullptr) entry.dialogClass = view;
        }
        deviceEntries_.push_back(entry);
        saved_[entry.section] = configOf(entry.object);
    }
    return std::nullopt;
}

void MethodEditorWindow::unload() {
    segmentEntries_.clear();
    deviceEntries_.clear();
    objects_.reset();
}

void MethodEditorWindow::fillLists() {
    // Signals are blocked so clearing and refilling do not call selectSegment; the device list is
    // not blocked, and its clear disables configure_ through the row handler.
    segments_->blockSignals(true);
    segments_->clear();
    for (const Entry& entry : segmentEntries_) segments_->addItem(QString::fromStdString(entry.label));
    segments_->blockSignals(false);
    devices_->clear();
    for (const Entry& entry : deviceEntries_) {
        // Device entries hold objects from objects_->devices(), which is what makes this cast
        // hold.
        auto* device = static_cast<BaseDevice*>(entry.object);
        devices_->addItem(QString::fromStdString(device->getDisplayName() + "  (" + device->runtimeClassName() + ")"));
    }
    configure_->setEnabled(false);
    // The lists are as wide as their longest entry, so that none is cut.
    int width = 0;
    // Both lists get one shared minimum width: the widest content plus both frames and a
    // scrollbar.
    for (QListWidget* list : {segments_, devices_})
        width = std::max(width, list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                                    list->verticalScrollBar()->sizeHint().width());
    for (QListWidget* list : {segments_, devices_}) list->setMinimumWidth(width);
}

void MethodEditorWindow::closeSegmentDialog() {
    if (!segmentDialog_) return;
    // The dialog's edits are handed to its segment before the dialog is destroyed.
    segmentDialog_->setNewValues();
    segmentDialog_.reset();
    shownSegment_ = -1;
}

void MethodEditorWindow::selectSegment(int row) {
    // Reselecting the row already shown keeps the dialog and its unsaved edits.
    if (row == shownSegment_ && segmentDialog_) return;
    closeSegmentDialog();
    if (row < 0 || row >= static_cast<int>(segmentEntries_.size())) return;
    // A call from code, such as run(), moves the list's row without signals, avoiding a re-entrant
    // call.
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
    // segmentDialog_ owns the dialog from here, so the failure branch below deletes it.
    made.release();
    segmentDialog_.reset(dialog);
    // Any return other than 1 counts as failure.
    if (dialog->makeDialog(dialogArea_, entry.object) != 1) {
        segmentDialog_.reset();
        note("The dialog " + entry.dialogClass + " could not be made");
        return;
    }
    // The dialog reads the segment's current values, then sits at the top left of dialogArea_.
    dialog->getCurrentValues();
    dialog->move(0, 0);
    dialog->show();
    shownSegment_ = row;
}

void MethodEditorWindow::configureDevice(int row) {
    if (row < 0 || row >= static_cast<int>(deviceEntries_.size())) return;
    const Entry& entry = deviceEntries_[static_cast<std::size_t>(row)];
    if (entry.dialogClass.empty()) return;
    std::unique_ptr<BaseObject> made = brick_.produce(entry.dialogClass);
    auto* dialog = dynamic_cast<uikit::BaseDialog*>(made.get());
    if (dialog == nullptr) return;
    // The dialog is modal, and `made` deletes it when this function returns.
    dialog->makeDialog(this, entry.object);
    dialog->setParent(this, Qt::Dialog);
    dialog->doModal();
    // The lists are rebuilt because the dialog may have changed a device's display name, then the
    // row is selected again.
    fillLists();
    devices_->setCurrentRow(row);
}

std::optional<std::string> MethodEditorWindow::save() {
    // Flushes the shown dialog so its unapplied edits count in the diff.
    if (segmentDialog_) segmentDialog_->setNewValues();
    std::vector<SectionChanges> changes;
    std::map<std::string, std::map<std::string, std::string>> now;
    for (const auto* list : {&segmentEntries_, &deviceEntries_}) {
        for (const Entry& entry : *list) {
            SectionChanges change{entry.section, {}};
            now[entry.section] = configOf(entry.object);
            const auto& before = saved_[entry.section];
            // A key is written if it is new or its value differs, so before {gain:2} and now
            // {gain:3, mode:a} give gain=3 and mode=a; keys that vanished are not removed from the
            // file.
            for (const auto& [key, value] : now[entry.section]) {
                const auto old = before.find(key);
                if (old == before.end() || old->second != value) change.values.emplace_back(key, value);
            }
            if (!change.values.empty()) changes.push_back(std::move(change));
        }
    }
    // With nothing changed the file is not touched and nothing is noted.
    if (changes.empty()) return std::nullopt;
    const auto text = readWholeFile(methodPath_);
    if (!text) return "cannot read " + methodPath_;
    auto updated = updateMethodText(*text, changes);
    if (auto* error = std::get_if<MethodTextError>(&updated)) return methodPath_ + ": " + error->message;
    // writeFileAtomically returns an errno value, or 0 on success.
    if (const int error = platform::writeFileAtomically(methodPath_, std::get<std::string>(updated)))
        return "cannot write " + methodPath_ + ": " + std::strerror(error);
    // The baseline moves only after a successful write, so a failed save retries the same
    // differences next time.
    saved_ = std::move(now);
    note("Saved " + methodPath_);
    return std::nullopt;
}

int MethodEditorWindow::run() {
    if (auto error = save()) {
        note("Not run, not saved: " + *error);
        return kExitBadMethod;
    }
    // Kept because closeSegmentDialog resets shownSegment_ to -1.
    const int selected = shownSegment_;
    closeSegmentDialog();
    unload();  // the run makes its own objects and opens the ports itself
    // The window is disabled while runMethod runs synchronously on this thread, so nothing is
    // edited during the run.
    centralWidget()->setEnabled(false);
    menuBar()->setEnabled(false);
    RunOptions options;
    options.methodPath = methodPath_;
    options.brickPath = brick_.path();
    std::ostringstream out, err;
    note("Running " + methodPath_);
    const int status = runMethod(options, out, err);
    // Error output is shown before normal output, followed by the exit status.
    note(err.str() + out.str() + "exit status " + std::to_string(status));
    // Every error load() returns comes before any entry is added, so a failed reload leaves both
    // lists empty.
    if (auto error = load()) note(error->message);
    fillLists();
    centralWidget()->setEnabled(true);
    menuBar()->setEnabled(true);
    // With nothing shown before, selected is -1 and this only closes the dialog.
    selectSegment(selected);
    return status;
}

void MethodEditorWindow::note(const std::string& text) {
    // log_ is null until buildWidgets has run, so earlier notes are dropped.
    if (log_ != nullptr) log_->appendPlainText(QString::fromStdString(text));
}

}  // namespace host
