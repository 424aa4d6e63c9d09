#include "method_runner.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include "basekit/sql_connection.h"
#include "basekit/state_machine.h"
#include "brick_library.h"
#include "device_sampler.h"
#include "formula_variables.h"
#include "method_objects.h"
#include "method_plan.h"
#include "method_variables.h"
#include "platform/atomic_file.h"
#include "production_database.h"
#include "run_record.h"
#include "run_record_spool.h"
#include "run_recorder.h"
#include "run_report.h"
#include "serial_number.h"
#include "station_state_publisher.h"
#include "terminal_questions.h"
#include "testkit/app.h"
#include "testkit/method.h"
#include "testkit/segment_sequencer.h"
#include "testkit/stop_test_command.h"
#include "testkit/variable_manager.h"
#include "uikit/modal_questions.h"
#include "uikit/message_event.h"
#include "uikit/progress_window.h"
#include "uikit/status_window.h"
#include "uikit/string_resources.h"

namespace host {
namespace {

int fail(std::ostream& err, const HostError& error) {
    err << "tavrix-host: " << error.message << "\n";
    return error.exitStatus;
}

SpecimenResult resultOf(const Specimen& specimen, const testkit::SequenceReport& sequence) {
    SpecimenResult result;
    result.name = specimen.name();
    result.warnings = specimen.warningTexts();
    result.segments = sequence.segments;
    result.stopped = sequence.stopped;
    const auto textOf = [](const char* name) {
        const Variable* variable = VariableManager::instance()->getVariable(name);
        return variable == nullptr ? std::string() : variable->getStringValue();
    };
    result.firmwareBefore = textOf(kFirmwareBeforeVariable);
    result.firmwareAfter = textOf(kFirmwareAfterVariable);
    for (Variable* variable : VariableManager::instance()->allVariables()) {
        if (variable->getInternalName() == kTestStatusVariable) result.testStatus = variable->getValue();
        if (variable->getKind() != kVariableKindMethod && variable->getInternalName() != kTestStatusVariable) continue;
        if (variable->isText())
            result.variables.emplace_back(variable->getInternalName(), variable->getStringValue());
        else
            result.variables.emplace_back(variable->getInternalName(), variable->getValue());
    }
    return result;
}

RunContext runContextOf(const MethodPlan& plan, const std::string& methodPath) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(methodPath, error);
    return RunContext{stationName(), plan.name, error ? methodPath : absolute.lexically_normal().string(),
                      serialVariableOf(plan)};
}

// Status texts: always to the sequencer's records; without a display also
// to standard error, with the seconds since the run began. Told on the
// thread that sets them (the engine's, or a device's worker).
class StatusTextLog {
public:
    StatusTextLog(testkit::SegmentSequencer& sequencer, bool toStandardError, std::ostream& err,
                  const RunObserver* observer) {
        const auto started = std::chrono::steady_clock::now();
        const auto note = [&sequencer, toStandardError, &err, started, observer](const std::string& text) {
            // A status window opens empty before its first text.
            if (text.empty()) return;
            sequencer.noteStatusText(text);
            if (observer != nullptr && observer->statusText) observer->statusText(text);
            if (!toStandardError) return;
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "[%8.3f s] ",
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            // One write a line: the interrupt's notices come from another thread.
            err << (stamp + text + "\n") << std::flush;
        };
        // Progress windows (a backup) stand in the status window's place.
        uikit::StatusWindow::setMessageObserver(note);
        uikit::ProgressWindow::setMessageObserver(note);
    }
    ~StatusTextLog() {
        uikit::StatusWindow::setMessageObserver(nullptr);
        uikit::ProgressWindow::setMessageObserver(nullptr);
    }
    StatusTextLog(const StatusTextLog&) = delete;
    StatusTextLog& operator=(const StatusTextLog&) = delete;
};

// A hidden window of the run's own parents the status windows when the
// caller gave none: made and destroyed on the user-interface thread.
class OwnParentWindow {
public:
    explicit OwnParentWindow(const std::string& title) {
        uikit::runOnWindowThread([this, &title] {
            window_ = std::make_unique<QWidget>();
            window_->setWindowTitle(QString::fromStdString(title));
            // Never shown; its windows center on it, so it spans the screen.
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                window_->setGeometry(screen->availableGeometry());
        });
    }
    ~OwnParentWindow() {
        uikit::runOnWindowThread([this] { window_.reset(); });
    }
    OwnParentWindow(const OwnParentWindow&) = delete;
    OwnParentWindow& operator=(const OwnParentWindow&) = delete;
    QWidget* window() const { return window_.get(); }

private:
    std::unique_ptr<QWidget> window_;
};

class ScopedAnswerer {
public:
    explicit ScopedAnswerer(std::shared_ptr<uikit::ModalAnswerer> answerer)
        : previous_(uikit::installModalAnswerer(std::move(answerer))) {}
    ~ScopedAnswerer() { uikit::installModalAnswerer(previous_); }
    ScopedAnswerer(const ScopedAnswerer&) = delete;
    ScopedAnswerer& operator=(const ScopedAnswerer&) = delete;

private:
    std::shared_ptr<uikit::ModalAnswerer> previous_;
};

// The name that message boxes carry as their caption, for the run.
class ScopedAppDisplayName {
public:
    explicit ScopedAppDisplayName(const std::string& name) : previous_(uikit::appDisplayName()) {
        uikit::setAppDisplayName(name);
    }
    ~ScopedAppDisplayName() { uikit::setAppDisplayName(previous_); }
    ScopedAppDisplayName(const ScopedAppDisplayName&) = delete;
    ScopedAppDisplayName& operator=(const ScopedAppDisplayName&) = delete;

private:
    std::string previous_;
};

// What a StopTestCommand does while the method runs.
class ScopedStopHandler {
public:
    explicit ScopedStopHandler(StopTestCommand::StopHandler handler)
        : previous_(StopTestCommand::installStopHandler(std::move(handler))) {}
    ~ScopedStopHandler() { StopTestCommand::installStopHandler(previous_); }
    ScopedStopHandler(const ScopedStopHandler&) = delete;
    ScopedStopHandler& operator=(const ScopedStopHandler&) = delete;

private:
    StopTestCommand::StopHandler previous_;
};

// Writes the report as it stands, whole, or says why it could not.
bool writeReport(const RunOptions& options, const RunReport& report, std::ostream& err) {
    if (options.reportPath.empty()) return true;
    if (const int error = platform::writeFileAtomically(options.reportPath, reportJson(report))) {
        err << "tavrix-host: cannot write the report " << options.reportPath << ": " << std::strerror(error) << "\n";
        return false;
    }
    return true;
}

}  // namespace

int runMethod(const RunOptions& options, RunControl& control, std::ostream& out, std::ostream& err) {
    auto planned = readMethodFile(options.methodPath);
    if (auto* error = std::get_if<HostError>(&planned)) return fail(err, *error);
    const MethodPlan plan = std::get<MethodPlan>(std::move(planned));
    for (const std::string& section : plan.unusedSections)
        err << "tavrix-host: note: section [" << section << "] is not used by the method\n";

    auto loaded = BrickLibrary::open(options.brickPath.empty() ? defaultBrickPath() : options.brickPath);
    if (auto* error = std::get_if<HostError>(&loaded)) return fail(err, *error);
    const BrickLibrary brick = std::get<BrickLibrary>(std::move(loaded));

    if (auto error = declareVariables(plan.variables)) return fail(err, *error);
    declareRecordVariables();
    auto built = MethodObjects::build(plan, brick);
    if (auto* error = std::get_if<HostError>(&built)) return fail(err, *error);
    const std::unique_ptr<MethodObjects> objects = std::get<std::unique_ptr<MethodObjects>>(std::move(built));
    auto formulasBuilt = FormulaVariables::build(plan.variables, brick);
    if (auto* error = std::get_if<HostError>(&formulasBuilt)) return fail(err, *error);
    const std::unique_ptr<FormulaVariables> formulas =
        std::get<std::unique_ptr<FormulaVariables>>(std::move(formulasBuilt));
    if (auto error = objects->openPorts()) return fail(err, *error);

    // The host's main window parents the segments' status windows.
    std::unique_ptr<OwnParentWindow> ownWindow;
    if (options.windowParent == nullptr) ownWindow = std::make_unique<OwnParentWindow>(plan.name);
    QWidget* const mainWindow = options.windowParent != nullptr ? options.windowParent : ownWindow->window();
    const bool offscreen = QGuiApplication::platformName() == "offscreen";

    // The devices that offer values are read once a point while a specimen runs.
    std::vector<SampledDevice> sampled;
    for (const MethodObjects::DeviceEntry& entry : objects->devices())
        if (entry.channels > 0) sampled.push_back({entry.section, entry.device, entry.channels});
    const RunObserver* observer = options.observer;
    DeviceSampler::ReadingObserver onReading;
    if (observer != nullptr && observer->deviceRead)
        onReading = [observer](const DeviceSamples& of, const DeviceReading& reading) {
            observer->deviceRead(of.section, of.channel, reading);
        };
    DeviceSampler sampler(std::move(sampled), std::move(onReading));

    // The station's state follows the segments for the line's view, on the
    // publisher's own thread; the serial number is the serial variable's
    // value as each segment begins (a method may read it from the sensor).
    const RunContext context = runContextOf(plan, options.methodPath);
    const ProductionDatabase database = productionDatabaseFromRegistry();
    StationStatePublisher statePublisher(database, context.station, context.methodName);
    const auto currentSerialNumber = [&context]() -> std::optional<std::string> {
        const Variable* variable = VariableManager::instance()->getVariable(context.serialVariable);
        if (variable == nullptr || variable->getStringValue().empty()) return std::nullopt;
        return variable->getStringValue();
    };

    testkit::SequencerOptions sequencing;
    sequencing.period = kPointPeriod;
    sequencing.statusWindowParent = eventValueFromWindow(mainWindow);
    // Between points this thread waits on the sequencer's own condition: a
    // request of the method or a stop ends the wait early.
    sequencing.eachPoint = [&sampler] { sampler.sample(); };
    sequencing.segmentBegins = [observer, &statePublisher, &currentSerialNumber](std::size_t index,
                                                                                const testkit::SegmentRecord& record) {
        statePublisher.running(currentSerialNumber(), record.section);
        if (observer != nullptr && observer->segmentBegins) observer->segmentBegins(index, record);
    };
    if (observer != nullptr) sequencing.segmentEnded = observer->segmentEnded;
    testkit::SegmentSequencer sequencer(sequencing);
    StatusTextLog statusLog(sequencer, offscreen, err, observer);
    // A stop of the test (a formula function that failed) ends the
    // specimen's run: its remaining formulas and segments do not run.
    std::atomic<bool> testStopped{false};
    const ScopedStopHandler stopHandler([&testStopped, &sequencer] {
        testStopped = true;
        sequencer.requestStop();
    });

    Sample* sample = App::instance()->getSample(-1);
    sample->clear();
    std::unique_ptr<ScopedAnswerer> answerer;
    if (offscreen && !options.questionsInWindows) {
        answerer = std::make_unique<ScopedAnswerer>(std::make_shared<TerminalQuestions>(
            STDIN_FILENO, ::isatty(STDIN_FILENO) == 1, err, options.interruptFd,
            [&sequencer, sample](const std::string& question) {
                // Going on without the operator's answer would test nothing
                // the method meant: the specimen fails and the run stops.
                if (Specimen* specimen = sample->getCurrentSpecimen())
                    specimen->addWarnings(Error("No answer to \"" + question + "\": no one to ask", "tavrix-host"));
                sequencer.requestStop();
            }));
    }
    // The manual-mode prompts and the device's boxes name the method they belong to.
    const ScopedAppDisplayName caption(plan.name.empty() ? std::string("tavrix-host") : plan.name);
    uikit::routePlatformMessageBoxes();

    Method method;
    method.setName(plan.name);
    method.setFolder(plan.folder);
    RunReport report;
    report.method = plan.name;
    RunRecorder recorder(database, defaultSpoolPath(), err);
    bool reportWritten = true;
    for (int n = 1; n <= options.specimens && !control.stopRequested(); ++n) {
        std::string started = utcTimestamp();
        restoreVariables(plan.variables);
        if (options.serialNumber) applySerialNumber(context.serialVariable, *options.serialNumber);
        VariableManager::instance()->startRun();
        StateMachine::instance()->getEventHub()->reset();
        Specimen* specimen = sample->startSpecimen("Specimen " + std::to_string(n));
        testStopped = false;
        formulas->evaluate([&testStopped] { return testStopped.load(); });
        sampler.start();
        control.attach(&sequencer);
        const testkit::SequenceReport sequence = sequencer.run(method, objects->segments(), objects->postTest());
        control.detach();
        sample->endSpecimen();
        if (!sequence.valid) {
            objects->closePorts();
            return fail(err, HostError{kExitBadMethod, "[" + sequence.invalidSection + "] " + sequence.invalidError});
        }
        SpecimenResult result = resultOf(*specimen, sequence);
        result.deviceSamples = sampler.take();
        result.started = std::move(started);
        result.ended = utcTimestamp();
        // One reading of the stop serves the record, the summary and the
        // report: a stop for any other reason is no interrupt.
        result.interrupted = sequence.stopped && control.stopRequested();
        result.recordFailure = kRecordOnItsWay;
        // The verdict is final: whoever watches sees it now, before the
        // record is written.
        statePublisher.idle(currentSerialNumber());
        if (observer != nullptr && observer->specimenEnded) observer->specimenEnded(result);
        if (result.interrupted) report.interrupted = true;
        report.specimens.push_back(result);
        SpecimenResult& kept = report.specimens.back();

        // The evidence first: the report and the journal entry, on the disk.
        const RunRecord record = makeRunRecord(result, context, result.interrupted, result.started, result.ended);
        reportWritten = writeReport(options, report, err) && reportWritten;
        recorder.journal(record);
        // Then the database. A run a signal stopped does not wait on it
        // again: its record stays in the journal for `db flush`.
        SQLConnection::resetInterruption();
        const auto notRecorded = control.stoppedBySignal()
                                     ? std::optional(recorder.keep(record, "the run was interrupted"))
                                     : recorder.send(record);
        kept.recorded = !notRecorded;
        kept.recordFailure = notRecorded.value_or(std::string());
        if (observer != nullptr && observer->recordSettled) observer->recordSettled(kept);
        if (sequence.stopped) break;  // interrupted, a stop of the test or a question no one could answer
    }
    // An interrupt between specimens ends the run before the next one.
    if (control.stopRequested() && options.specimens > static_cast<int>(report.specimens.size()))
        report.interrupted = true;
    SQLConnection::resetInterruption();
    objects->closePorts();

    reportWritten = writeReport(options, report, err) && reportWritten;
    const int status = report.passed() && reportWritten ? kExitPassed : kExitFailed;
    printSummary(report, out);
    if (report.interrupted) err << "tavrix-host: interrupted; the report holds what ran\n";
    return control.workAbandoned() ? kExitAbandoned : status;
}

}  // namespace host
