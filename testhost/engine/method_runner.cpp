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

#include "basekit/message_dispatch.h"
#include "basekit/sql_connection.h"
#include "basekit/state_machine.h"
#include "brick_library.h"
#include "device_sampler.h"
#include "formula_variables.h"
#include "interrupt_notifier.h"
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
#include "terminal_questions.h"
#include "testkit/app.h"
#include "testkit/method.h"
#include "testkit/segment_sequencer.h"
#include "testkit/stop_test_command.h"
#include "testkit/uninterruptible_work.h"
#include "testkit/variable_manager.h"
#include "uikit/modal_questions.h"
#include "uikit/msg_dialog.h"
#include "uikit/progress_bar_dialog.h"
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
// to standard error, with the seconds since the run began.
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
        uikit::MsgDialog::setMessageObserver(note);
        uikit::ProgressBarDialog::setMessageObserver(note);
    }
    ~StatusTextLog() {
        uikit::MsgDialog::setMessageObserver(nullptr);
        uikit::ProgressBarDialog::setMessageObserver(nullptr);
    }
    StatusTextLog(const StatusTextLog&) = delete;
    StatusTextLog& operator=(const StatusTextLog&) = delete;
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

// Hands the run's stop to the stopper while the run lasts.
class ScopedStopper {
public:
    ScopedStopper(RunStopper* stopper, std::function<void()> stop) : stopper_(stopper) {
        if (stopper_ != nullptr) stopper_->stop = std::move(stop);
    }
    ~ScopedStopper() {
        if (stopper_ != nullptr) stopper_->stop = nullptr;
    }
    ScopedStopper(const ScopedStopper&) = delete;
    ScopedStopper& operator=(const ScopedStopper&) = delete;

private:
    RunStopper* stopper_;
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

}  // namespace

int runMethod(const RunOptions& options, std::ostream& out, std::ostream& err) {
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
    QWidget ownWindow;
    ownWindow.setWindowTitle(QString::fromStdString(plan.name));
    // Never shown; its windows center on it, so it spans the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) ownWindow.setGeometry(screen->availableGeometry());
    QWidget& mainWindow = options.windowParent != nullptr ? *options.windowParent : ownWindow;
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

    testkit::SequencerOptions sequencing;
    sequencing.period = kPointPeriod;
    sequencing.statusWindowParent = eventValueFromWindow(&mainWindow);
    // The status windows and the interrupt live on this thread's event loop.
    sequencing.pause = [&sampler](std::chrono::milliseconds pause) {
        sampler.sample();
        basekitProcessDelay(static_cast<unsigned long>(pause.count()));
    };
    if (observer != nullptr) {
        sequencing.segmentBegins = observer->segmentBegins;
        sequencing.segmentEnded = observer->segmentEnded;
    }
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
    // A database call holds this thread, and its event loop, until it ends:
    // the interrupt ends it from the notifier's own thread.
    // Work that must not be cut (a firmware download) runs to its end after
    // the first interrupt, and the operator is told so at once; a second
    // interrupt gives it up, and the run ends with its report.
    std::atomic<bool> workAbandoned{false};
    const auto stopRun = [&sequencer, &mainWindow] {
        sequencer.requestStop();
        // A transfer that shows its progress stops as the operator's Cancel
        // would stop it, so that the run ends without waiting for it.
        for (QDialog* window : mainWindow.findChildren<QDialog*>())
            if (auto* progress = dynamic_cast<uikit::ProgressBarDialog*>(window)) progress->cancelButton()->click();
    };
    // A stop from the user's window is the operator's interrupt: the
    // specimen's run is "interrupted", no verdict on the sensor.
    std::atomic<bool> stoppedByOperator{false};
    const ScopedStopper stopper(options.stopper, [&stoppedByOperator, &stopRun] {
        stoppedByOperator = true;
        stopRun();
    });
    InterruptNotifier interrupt(
        stopRun,
        [&err] {
            SQLConnection::interruptAll();
            if (const auto work = testkit::UninterruptibleWork::describeRunning())
                err << ("tavrix-host: interrupted: " + work->what +
                        " is finished first; the run stops after it. A second Ctrl-C abandons it, leaving " +
                        work->ifAbandoned + ".\n")
                    << std::flush;
        },
        [&sequencer, &workAbandoned, &err] {
            const auto work = testkit::UninterruptibleWork::describeRunning();
            if (!work) return false;
            sequencer.requestStop();
            if (!testkit::UninterruptibleWork::abandonRunning()) return true;  // it ended whole meanwhile
            workAbandoned = true;
            err << ("tavrix-host: second interrupt: " + work->what + " is abandoned, leaving " + work->ifAbandoned +
                    ".\n")
                << std::flush;
            return true;
        });
    const auto runInterrupted = [&interrupt, &stoppedByOperator] {
        return interrupt.interrupted() || stoppedByOperator.load();
    };
    std::unique_ptr<ScopedAnswerer> answerer;
    if (offscreen && !options.questionsInWindows) {
        answerer = std::make_unique<ScopedAnswerer>(std::make_shared<TerminalQuestions>(
            STDIN_FILENO, ::isatty(STDIN_FILENO) == 1, err, interrupt.fd(), [&sequencer, sample](const std::string& question) {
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
    const RunContext context = runContextOf(plan, options.methodPath);
    RunRecorder recorder(productionDatabaseFromRegistry(), defaultSpoolPath(), err);
    for (int n = 1; n <= options.specimens && !runInterrupted(); ++n) {
        std::string started = utcTimestamp();
        restoreVariables(plan.variables);
        if (options.serialNumber) applySerialNumber(context.serialVariable, *options.serialNumber);
        VariableManager::instance()->startRun();
        StateMachine::instance()->getEventHub()->reset();
        Specimen* specimen = sample->startSpecimen("Specimen " + std::to_string(n));
        testStopped = false;
        formulas->evaluate([&testStopped] { return testStopped.load(); });
        sampler.start();
        const testkit::SequenceReport sequence = sequencer.run(method, objects->segments(), objects->postTest());
        sample->endSpecimen();
        if (!sequence.valid) {
            objects->closePorts();
            return fail(err, HostError{kExitBadMethod, "[" + sequence.invalidSection + "] " + sequence.invalidError});
        }
        SpecimenResult result = resultOf(*specimen, sequence);
        result.deviceSamples = sampler.take();
        result.started = std::move(started);
        result.ended = utcTimestamp();
        // One reading of the interrupt serves the record, the summary and
        // the report: a stop for any other reason is no interrupt.
        result.interrupted = sequence.stopped && runInterrupted();
        // A specimen that an interrupt ended does not wait on the database
        // for its record: the record goes to the spool at once, for
        // `tavrix-host db flush`, and the run ends without delay.
        const auto notRecorded =
            recorder.record(makeRunRecord(result, context, result.interrupted, result.started, result.ended));
        result.recorded = !notRecorded;
        result.recordFailure = notRecorded.value_or(std::string());
        const bool interrupted = result.interrupted;
        if (observer != nullptr && observer->specimenEnded) observer->specimenEnded(result);
        report.specimens.push_back(std::move(result));
        if (interrupted) report.interrupted = true;
        if (sequence.stopped) break;  // interrupted, a stop of the test or a question no one could answer
    }
    // An interrupt between specimens ends the run before the next one.
    if (runInterrupted() && options.specimens > static_cast<int>(report.specimens.size())) report.interrupted = true;
    // The run is over: what is written after it (its record) may wait again.
    SQLConnection::resetInterruption();
    objects->closePorts();
    // The status windows close themselves from the event loop.
    basekitProcessDelay(0);

    int status = report.passed() ? kExitPassed : kExitFailed;
    if (!options.reportPath.empty()) {
        if (const int error = platform::writeFileAtomically(options.reportPath, reportJson(report))) {
            err << "tavrix-host: cannot write the report " << options.reportPath << ": " << std::strerror(error) << "\n";
            status = kExitFailed;
        }
    }
    printSummary(report, out);
    if (report.interrupted) err << "tavrix-host: interrupted; the report holds what ran\n";
    return workAbandoned.load() ? kExitAbandoned : status;
}

}  // namespace host
