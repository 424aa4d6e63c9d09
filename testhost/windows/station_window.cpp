/*
 * Builds the line operator's window on one method and runs one specimen per Start on a RunEngine,
 * which the window only follows. open reads the method file before any widget exists, and the
 * constructor lays out the widgets. The constructor also routes each RunObserver callback, handed
 * from the engine's thread to this one, to the segment list, the readings or the window's own
 * handlers. start checks the serial number and the report path, clears the last run's display and
 * makes the engine. specimenEnded shows the verdict, recordSettled shows the fate of the run
 * record, and runEnded gathers standard error, the report and the exit status. running_ is true
 * from a successful start until runEnded, and stop, closeEvent, waitForRunEnd and the destructor
 * all go by it.
 */
#include "station_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <iostream>
#include <sstream>

#include "method_editor_questions.h"
#include "observer_on_window_thread.h"
#include "platform/user_data_file.h"
#include "serial_number.h"
#include "station_history_panel.h"
#include "station_readings.h"
#include "station_segment_list.h"
#include "testkit/uninterruptible_work.h"
#include "uikit/message_event.h"

namespace host {
namespace {

// Backgrounds of the verdict label, whose text showVerdict always paints white: pass, fail,
// neutral (READY, NOT RUN, STOPPED) and running.
const QColor kPassColour(0x2E, 0x9E, 0x3E);
const QColor kFailColour(0xC8, 0x28, 0x28);
const QColor kNeutralColour(0x70, 0x70, 0x70);
const QColor kRunningColour(0xC8, 0x96, 0x10);

// The segment list's row names: every main segment's section in plan order, then every post-test
// one, as StationSegmentList expects its rows.
std::vector<std::string> sectionsOf(const MethodPlan& plan) {
    std::vector<std::string> sections;
    for (const auto* part : {&plan.segments, &plan.postTest})
        for (const ObjectDeclaration& segment : *part) sections.push_back(segment.section);
    return sections;
}

// What the runner said on standard error, without its program name, as
// the window shows it.
QString messagesOf(const std::string& errors) {
    // Empty lines are dropped, so "tavrix-host: cannot open x\n\n" becomes the single line "cannot
    // open x".
    QStringList lines;
    for (QString line : QString::fromStdString(errors).split('\n', Qt::SkipEmptyParts)) {
        // 13 is the length of the "tavrix-host: " prefix that is removed.
        if (line.startsWith("tavrix-host: ")) line.remove(0, 13);
        lines << line;
    }
    return lines.join('\n');
}

// Only the first variable of that name counts; a missing variable and a value that is not text
// both give an empty string, which callers treat as no serial number.
std::string textOf(const SpecimenResult& result, const std::string& name) {
    for (const auto& [variable, value] : result.variables)
        if (variable == name) {
            if (const auto* text = std::get_if<std::string>(&value)) return *text;
            return {};
        }
    return {};
}

// The box owns the layout, and adding content to the layout places the content inside the box.
QGroupBox* framed(const QString& title, QWidget* content) {
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

}  // namespace

std::string defaultReportsFolder() {
    // The folder is not made here; reportPathFor makes it when a run starts.
    return (std::filesystem::path(platform::userDataFolder("tavrix-analog")) / "reports").string();
}

// A method file that cannot be read gives its HostError and no window; the constructor is private,
// so every window comes through here with a valid plan.
std::variant<std::unique_ptr<StationWindow>, HostError> StationWindow::open(const StationOptions& options) {
    auto planned = readMethodFile(options.methodPath);
    if (auto* error = std::get_if<HostError>(&planned)) return *error;
    return std::unique_ptr<StationWindow>(new StationWindow(options, std::get<MethodPlan>(std::move(planned))));
}

// sensorGivesSerial_ reads plan_, not the moved-from plan, which works because plan_ is declared
// before it and so is already set.
StationWindow::StationWindow(StationOptions options, MethodPlan plan)
    : options_(std::move(options)), plan_(std::move(plan)), sensorGivesSerial_(methodReadsSerialNumber(plan_)) {
    // The widgets must exist before setRunning, showVerdict and the history refresh below, all of
    // which use them.
    buildLayout();
    RunObserver onThisThread;
    onThisThread.segmentBegins = [this](std::size_t i, const testkit::SegmentRecord& r) { segments_->segmentBegins(i, r); };
    onThisThread.segmentEnded = [this](std::size_t i, const testkit::SegmentRecord& r) { segments_->segmentEnded(i, r); };
    onThisThread.statusText = [this](const std::string& text) { segments_->statusText(text); };
    onThisThread.deviceRead = [this](const std::string& section, long channel, const DeviceReading& reading) {
        readings_->deviceRead(section, channel, reading);
    };
    onThisThread.specimenEnded = [this](const SpecimenResult& result) { specimenEnded(result); };
    onThisThread.recordSettled = [this](const SpecimenResult& result) { recordSettled(result); };
    onThisThread.runEnded = [this](int status) { runEnded(status); };
    // observer_ is what start hands to the engine; each of its callbacks hands the matching
    // onThisThread callback over to this window's thread.
    observer_ = observerOnWindowThread(this, std::move(onThisThread));
    // The work tells each change (a frame sent): shown on this thread.
    testkit::UninterruptibleWork::setChangeObserver(
        [post = uikit::threadPosterFor(this), this] { post([this] { showUninterruptibleWork(); }); });
    // Start enabled, Stop disabled, and the entry read-only only when the sensor gives the serial
    // number.
    setRunning(false);
    showVerdict("READY", kNeutralColour);
    // The history is read here once, then again after each run whose specimen ended.
    history_->refresh();
}

StationWindow::~StationWindow() {
    // The change observer is static, so it is cleared first and no further change is posted for
    // this window.
    testkit::UninterruptibleWork::setChangeObserver(nullptr);
    // A window that goes during a run (the program ends) stops it and lets
    // its end come here: the engine may still hand a window to this thread.
    if (engine_) engine_->control().requestStop(StopSource::Operator);
    // With no run under way this returns at once; otherwise events are processed until runEnded
    // clears running_.
    waitForRunEnd();
}

void StationWindow::buildLayout() {
    // A method without a name is titled by its file's path.
    const QString name = QString::fromStdString(plan_.name.empty() ? options_.methodPath : plan_.name);
    setWindowTitle(name + " - station");

    auto* title = new QLabel(name);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    title->setFont(titleFont);

    serial_ = new QLineEdit;
    serial_->setMaxLength(static_cast<int>(kMaxSerialNumberLength));
    // Wide enough for about sixteen wide characters.
    serial_->setMinimumWidth(fontMetrics().horizontalAdvance("M") * 16);
    serial_->setPlaceholderText(sensorGivesSerial_ ? "read from the sensor" : "type or scan");
    serial_->setReadOnly(sensorGivesSerial_);
    auto* serialLabel = new QLabel("&Serial number:");
    serialLabel->setBuddy(serial_);
    start_ = new QPushButton("Start (F5)");
    stop_ = new QPushButton("Stop (Esc)");
    // Enter in the entry, Start and F5 all go through start, which ignores a start while a run is
    // going.
    connect(serial_, &QLineEdit::returnPressed, this, [this] { start(); });
    connect(start_, &QPushButton::clicked, this, [this] { start(); });
    connect(stop_, &QPushButton::clicked, this, [this] { stop(); });
    // F5 and Escape work from any window of the program but a question: the
    // segments' status windows open over this one during a run and take the
    // keyboard, and Escape there must stop the run, not close the window.
    const auto addShortcut = [this](Qt::Key key, std::function<void()> act) {
        // Parented to the window, so the shortcuts go with it.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::ApplicationShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(act));
    };
    addShortcut(Qt::Key_F5, [this] { start(); });
    addShortcut(Qt::Key_Escape, [this] { stop(); });

    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addStretch(1);
    top->addWidget(serialLabel);
    top->addWidget(serial_);
    top->addWidget(start_);
    top->addWidget(stop_);

    // Built once from the plan; start only resets its rows for each run.
    segments_ = new StationSegmentList(sectionsOf(plan_));
    readings_ = new StationReadings;

    verdict_ = new QLabel;
    verdict_->setAlignment(Qt::AlignCenter);
    QFont verdictFont = verdict_->font();
    verdictFont.setPointSizeF(verdictFont.pointSizeF() * 4);
    verdictFont.setBold(true);
    verdict_->setFont(verdictFont);
    // One line of the four-times font plus 16 pixels, so the label keeps its height while empty.
    verdict_->setMinimumHeight(QFontMetrics(verdictFont).height() + 16);
    // Without this the Window colour that showVerdict sets would not paint the label's background.
    verdict_->setAutoFillBackground(true);
    verdictDetail_ = new QLabel;
    verdictDetail_->setWordWrap(true);
    verdictDetail_->setAlignment(Qt::AlignCenter);
    warnings_ = new QListWidget;
    warnings_->setFocusPolicy(Qt::NoFocus);
    warnings_->setWordWrap(true);
    report_ = new QLabel;
    report_->setWordWrap(true);
    // The report's path can be selected and copied.
    report_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    record_ = new QLabel;
    record_->setWordWrap(true);

    auto* outcome = new QWidget;
    auto* outcomeLayout = new QVBoxLayout(outcome);
    outcomeLayout->setContentsMargins(0, 0, 0, 0);
    outcomeLayout->addWidget(verdict_);
    outcomeLayout->addWidget(verdictDetail_);
    outcomeLayout->addWidget(framed("Warnings", warnings_), 1);
    outcomeLayout->addWidget(report_);
    outcomeLayout->addWidget(record_);
    outcomeLayout->addWidget(framed("Device readings", readings_), 1);

    auto* run = new QSplitter(Qt::Horizontal);
    run->addWidget(framed("Segments", segments_));
    run->addWidget(outcome);
    run->setStretchFactor(0, 3);
    run->setStretchFactor(1, 2);

    history_ = new StationHistoryPanel(plan_.name);
    auto* whole = new QSplitter(Qt::Vertical);
    whole->addWidget(run);
    whole->addWidget(framed("History", history_));
    whole->setStretchFactor(0, 3);
    whole->setStretchFactor(1, 2);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(top);
    layout->addWidget(whole, 1);
    setCentralWidget(central);
    resize(1100, 780);
    // The first scan after the window opens lands in the entry.
    serial_->setFocus();
}

// running_ changes only here: in start before the engine is made, and in runEnded.
void StationWindow::setRunning(bool running) {
    running_ = running;
    start_->setEnabled(!running);
    stop_->setEnabled(running);
    // Locked during a run so the serial number shown matches the run's, and always when the sensor
    // gives it.
    serial_->setReadOnly(running || sensorGivesSerial_);
}

void StationWindow::showVerdict(const QString& text, const QColor& colour) {
    verdict_->setText(text);
    QPalette palette = verdict_->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, Qt::white);
    verdict_->setPalette(palette);
}

void StationWindow::showStatus(const QString& text) { statusBar()->showMessage(text); }

QString StationWindow::statusText() const { return statusBar()->currentMessage(); }

std::string StationWindow::reportPathFor(const std::string& serialNumber, std::string& error) {
    // create_directories with an error code treats an existing folder as success.
    const std::filesystem::path folder = options_.reportsFolder.empty() ? defaultReportsFolder() : options_.reportsFolder;
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        error = "cannot make the reports folder " + folder.string() + ": " + made.message();
        return {};
    }
    // The stem is the local time to the second, then "-SN" when a serial number was given.
    const std::string stem = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString() +
                             (serialNumber.empty() ? std::string() : "-" + serialNumber);
    std::filesystem::path path = folder / (stem + ".json");
    std::error_code ignored;
    // If stem.json exists, stem-2.json, stem-3.json and so on are tried, so two runs in the same
    // second never share a file; an error from exists counts as absent.
    for (int n = 2; std::filesystem::exists(path, ignored); ++n) path = folder / (stem + "-" + std::to_string(n) + ".json");
    return path.string();
}

bool StationWindow::start() {
    // A start during a run changes nothing on screen.
    if (running_) return false;
    std::optional<std::string> serial;
    // When the sensor gives the serial number, serial stays empty and the engine receives none.
    if (!sensorGivesSerial_) {
        const std::string typed = serial_->text().trimmed().toStdString();
        // An invalid serial number shows NOT RUN with the reason and selects the entry so the next
        // scan replaces it; nothing is cleared from the last run.
        if (auto problem = serialNumberProblem(typed)) {
            showVerdict("NOT RUN", kNeutralColour);
            verdictDetail_->setText("Serial number: " + QString::fromStdString(*problem));
            showStatus("Not run: " + QString::fromStdString(*problem));
            readyForNextScan();
            return false;
        }
        serial = typed;
    }
    std::string folderError;
    // Without a serial number the stem has no suffix.
    const std::string reportPath = reportPathFor(serial.value_or(std::string()), folderError);
    if (reportPath.empty()) {
        showVerdict("NOT RUN", kNeutralColour);
        verdictDetail_->setText(QString::fromStdString(folderError));
        showStatus("Not run: " + QString::fromStdString(folderError));
        readyForNextScan();
        return false;
    }

    // specimen_ must be empty here: runEnded shows NOT RUN when no specimen ended during the run.
    specimen_.reset();
    lastReport_.clear();
    segments_->reset();
    readings_->reset();
    warnings_->clear();
    report_->clear();
    record_->clear();
    // A serial number read from the sensor in the last run must not stand beside this one;
    // specimenEnded fills it in again.
    if (sensorGivesSerial_) serial_->clear();
    showVerdict("RUNNING", kRunningColour);
    verdictDetail_->setText(serial ? "Serial number " + QString::fromStdString(*serial) : QString());
    showStatus("Running");
    setRunning(true);

    RunOptions run;
    run.methodPath = options_.methodPath;
    run.brickPath = options_.brickPath;
    run.reportPath = reportPath;
    // The method's questions open as windows over this one.
    run.questionsInWindows = true;
    run.serialNumber = serial;
    run.observer = &observer_;
    run.windowParent = this;
    // The engine writes into these fresh streams; they outlive it because engine_ is reset in
    // runEnded and declared after them.
    runOut_ = std::make_unique<std::ostringstream>();
    runErr_ = std::make_unique<std::ostringstream>();
    // runEnded shows this path only if the file then exists.
    pendingReport_ = reportPath;
    engine_ = std::make_unique<RunEngine>(run, *runOut_, *runErr_);
    // The engine runs on its own thread, so start returns at once.
    return true;
}

void StationWindow::specimenEnded(const SpecimenResult& result) {
    // Kept so recordSettled can add the record's fate and runEnded can tell that a specimen ended.
    specimen_ = result;
    segments_->specimenEnded(result);
    // A run the operator stopped is no verdict on the sensor.
    if (result.interrupted)
        showVerdict("STOPPED", kNeutralColour);
    else
        showVerdict(result.passed() ? "PASS" : "FAIL", result.passed() ? kPassColour : kFailColour);
    // serialVariableOf names the method variable holding the serial number.
    const std::string serial = textOf(result, serialVariableOf(plan_));
    // The serial number read from the sensor, or typed: a run stopped before
    // the sensor gave one keeps what the entry held.
    if (sensorGivesSerial_ && !serial.empty()) serial_->setText(QString::fromStdString(serial));
    QString detail = serial.empty() ? QString() : "Serial number " + QString::fromStdString(serial);
    // With serial A1, an operator's stop gives "Serial number A1: stopped by the operator, no
    // verdict"; any other stop gives "... stopped before its end".
    if (result.stopped)
        detail += QString(detail.isEmpty() ? "" : ": ") +
                  (result.interrupted ? "stopped by the operator, no verdict" : "stopped before its end");
    verdictDetail_->setText(detail);
    warnings_->clear();
    for (const std::string& warning : result.warnings) warnings_->addItem(QString::fromStdString(warning));
    // A FAIL without warnings still lists its status, for example "_TestStatus 3".
    if (!result.passed() && result.warnings.empty() && result.testStatus != 0.0)
        warnings_->addItem("_TestStatus " + QString::number(result.testStatus));
    // Stays until recordSettled says whether the record was stored.
    record_->setText("Run record: being stored in the production database...");
    showStatus("Method ended: " + verdict_->text());
}

void StationWindow::recordSettled(const SpecimenResult& result) {
    // The kept result gets the record's fields only when specimenEnded came first; the label is
    // set either way.
    if (specimen_) {
        specimen_->recorded = result.recorded;
        specimen_->recordFailure = result.recordFailure;
    }
    // A driver's message may span lines with indented continuations.
    record_->setText(result.recorded
                         ? QString("Run record stored in the production database")
                         : ("Run record not stored: " + QString::fromStdString(result.recordFailure)).simplified());
}

void StationWindow::runEnded(int status) {
    // Joining the engine's thread before destroying the engine; runEnded is the last thing it
    // reports.
    if (engine_) engine_->wait();  // its thread has told its last
    engine_.reset();
    lastStatus_ = status;
    // runErr_ is null only when no run was ever started.
    const std::string errors = runErr_ ? runErr_->str() : std::string();
    // The operator's terminal, if any, keeps what the run said.
    std::cerr << errors << std::flush;
    std::error_code error;
    // lastReport_ was cleared in start, so a run that wrote no file leaves it empty.
    if (std::filesystem::exists(pendingReport_, error)) lastReport_ = pendingReport_;
    setRunning(false);
    // No specimen means the engine ended before the method did, so its error messages and exit
    // status are the only explanation.
    if (!specimen_) {
        showVerdict("NOT RUN", kNeutralColour);
        verdictDetail_->setText(messagesOf(errors));
        showStatus("Not run: exit status " + QString::number(status));
    } else {
        report_->setText(lastReport_.empty() ? "No report written: " + messagesOf(errors)
                                             : "Report: " + QString::fromStdString(lastReport_));
        showStatus("Run ended: " + verdict_->text());
        history_->refresh();
    }
    readyForNextScan();
    // closeAfterRun_ is set by closeEvent; closing on the next pass of the event loop means close
    // runs after running_ is false and is accepted.
    if (closeAfterRun_) QTimer::singleShot(0, this, [this] { close(); });
}

int StationWindow::waitForRunEnd() {
    while (running_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return lastStatus_;
}

void StationWindow::readyForNextScan() {
    // A scan after any end of a run replaces what the entry held.
    serial_->setFocus();
    serial_->selectAll();
}

// Called on each change the work reports; when no such work is running it shows nothing.
void StationWindow::showUninterruptibleWork() {
    // For example "Running " plus the work's description, in the running segment's status.
    if (const auto work = testkit::UninterruptibleWork::describeRunning())
        segments_->statusText("Running " + work->what);
}

void StationWindow::stop() {
    // Stop before a run, or after its engine is gone, does nothing.
    if (!running_ || !engine_) return;
    const StopAnswer answer = engine_->control().requestStop(StopSource::Operator);
    // The answer's text goes to the status line, such as how long a download still needs before
    // the stop takes effect.
    showStatus(QString::fromStdString(stopAnswerText(answer, StopSource::Operator)));
}

void StationWindow::closeEvent(QCloseEvent* event) {
    if (!running_) {
        event->accept();
        return;
    }
    // The close is refused for now; a yes to the question closes the window after runEnded.
    event->ignore();
    const int answer =
        askWithButtons(this, "A run is in progress. Stop it and close the window?", {"&Stop and Close", "Cancel"}, 1);
    // Only the first button, Stop and Close, goes on; any other answer leaves the run going.
    if (answer != 0) return;
    closeAfterRun_ = true;
    stop();
}

}  // namespace host
