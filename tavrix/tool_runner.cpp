#include "tool_runner.h"

#include <optional>

#include "catalogue_command.h"
#include "communications_log_file.h"
#include "dac_command.h"
#include "exchange_failure.h"
#include "factory_command.h"
#include "factory_defaults_command.h"
#include "field_commands.h"
#include "file_checks.h"
#include "firmware_command.h"
#include "in_step_command.h"
#include "info_command.h"
#include "platform/interrupt_watch.h"
#include "magnet_command.h"
#include "magnet_watch.h"
#include "output_command.h"
#include "platform/serial_line.h"
#include "port_open_error.h"
#include "restore_verification.h"
#include "run_interrupts.h"
#include "sensor_session.h"
#include "sensorlink/echoed_argument.h"
#include "sensorlink/field_catalogue.h"
#include "transfer_commands.h"

namespace tavrix {
namespace {

ExitCode open(SensorSession& session, const Options& options, std::ostream& err) {
    if (!options.demoFile.empty()) {
        const OpenResult opened = session.openDemo(options.demoFile);
        if (!opened.ok) {
            err << demoOpenFailureText(options.demoFile, opened.deviceMessage);
            return kExitPortUnavailable;
        }
        if (options.verbose) {
            err << "tavrix: playing the demonstration file " << sensorlink::echoedFileName(options.demoFile) << "\n";
            if (session.demoFileIsReadOnly())
                err << "tavrix: " << sensorlink::echoedFileName(options.demoFile)
                    << " is read-only: it is played as it is (a missing field reads FFFFFFFF and is not appended; "
                       "writes hold for this run only)\n";
        }
        return kExitSuccess;
    }
    const OpenResult opened = session.openPort(options.port);
    if (!opened.ok) {
        err << portOpenFailureText(options.port, devicePathOfPort(options.port), opened.deviceMessage);
        return kExitPortUnavailable;
    }
    if (options.verbose) {
        platform::LineSettings settings;
        platform::parseModeString("4800,n,8,1", settings);
        const std::string path = session.openedDevicePath();
        err << "tavrix: opened " << sensorlink::echoedFileName(path)
            << (path == options.port ? "" : " for " + sensorlink::echoedFileName(options.port)) << " ("
            << platform::describeSettings(settings) << ")\n";
    }
    return kExitSuccess;
}

// Brings the sensor online and writes the security release. An interrupt
// meanwhile cancels the exchange; the caller tells it.
ExitCode establish(SensorSession& session, const Options& options, std::ostream& err,
                   const platform::InterruptWatch& watch) {
    if (!session.bringOnline(options.attempts)) {
        if (watch.interrupted()) return kExitInterrupted;
        err << "tavrix: the sensor could not be brought online: ";
        if (session.lineLost())
            err << "the line was lost\n";
        else
            err << "no reply to the programming-mode request in " << options.attempts
                << (options.attempts == 1 ? " attempt" : " attempts") << "\n";
        return kExitExchangeFailed;
    }
    const ExchangeResult released = session.release();
    if (!released.ok) {
        if (watch.interrupted()) return kExitInterrupted;
        reportExchangeFailure(err, "writing", sensorlink::field::kSecurityRelease, released.failure);
        return kExitExchangeFailed;
    }
    return kExitSuccess;
}

// The questions a command asks, and its access code, before the sensor is
// touched: what is not answered Yes writes nothing.
ExitCode confirmBeforeTheSensor(const Options& options, const Confirmer& confirm, std::ostream& err) {
    switch (options.command) {
        case Command::FactoryReset:
        case Command::FactoryStore: return confirmFactoryDefaultsCommand(options, confirm, err);
        case Command::Dac: return confirmDac(options, confirm, err);
        case Command::Factory: return confirmFactory(options, confirm, err);
        default: return kExitSuccess;
    }
}

// The commands that end their own way at an interrupt: backup and restore
// stop and say how far they got, a firmware download is finished first,
// magnets --watch ends with its spread.
bool endsItsOwnWay(const Options& options) {
    switch (options.command) {
        case Command::Backup:
        case Command::Restore:
        case Command::Firmware: return true;
        case Command::Magnets: return options.watch;
        default: return false;
    }
}

ExitCode runShortCommand(SensorSession& session, const Options& options, std::ostream& out, std::ostream& err,
                         const Confirmer& confirm) {
    const auto reading = [&](const InStepCommand& command) {
        return runInStep(session, CommandEffect::OnlyReads, out, err, command);
    };
    const auto writing = [&](const InStepCommand& command) {
        return runInStep(session, CommandEffect::Writes, out, err, command);
    };
    switch (options.command) {
        case Command::Online: out << "online\n"; return kExitSuccess;
        case Command::Read: return reading([&](std::ostream& o, std::ostream& e) { return runRead(session, options, o, e); });
        case Command::Write: return writing([&](std::ostream&, std::ostream& e) { return runWrite(session, options, e); });
        case Command::Save: return writing([&](std::ostream&, std::ostream& e) { return runSave(session, e); });
        case Command::Info: return reading([&](std::ostream& o, std::ostream& e) { return runInfo(session, options, o, e); });
        case Command::Magnets: return reading([&](std::ostream& o, std::ostream& e) { return runMagnets(session, o, e); });
        case Command::Factory: {
            const auto factory = [&](std::ostream& o, std::ostream& e) { return runFactory(session, options, o, e); };
            return options.factory.set ? writing(factory) : reading(factory);
        }
        case Command::Output: {
            const auto output = [&](std::ostream& o, std::ostream& e) {
                return runOutput(session, options, o, e, confirm);
            };
            return options.output.set ? writing(output) : reading(output);
        }
        case Command::FactoryReset:
        case Command::FactoryStore:
            return writing([&](std::ostream& o, std::ostream& e) {
                return runFactoryDefaultsCommand(session, options, o, e);
            });
        case Command::Dac: return writing([&](std::ostream& o, std::ostream& e) { return runDac(session, options, o, e); });
        default: return kExitUsage;
    }
}

// Asks the command's questions, opens the sensor, brings it online where
// the command needs that and runs a command that does not end its own way.
// An interrupt in any of these ends the run with kExitInterrupted, said
// once, in place of what the cancelled exchange would have reported.
// Nothing when a command that ends its own way is to run next.
std::optional<ExitCode> prepareAndRunShort(SensorSession& session, const Options& options, std::ostream& out,
                                           std::ostream& err, const Confirmer& confirm,
                                           platform::InterruptWatch& watch) {
    RequestCanceller canceller(watch, session);
    const auto ended = [&](ExitCode code, const char* when) {
        return watch.interrupted() ? reportInterrupted(watch, when, err) : code;
    };
    const ExitCode asked = confirmBeforeTheSensor(options, confirm, err);
    if (asked != kExitSuccess || watch.interrupted()) return ended(asked, "before the sensor was touched");
    const ExitCode opened = open(session, options, err);
    if (opened != kExitSuccess || watch.interrupted()) return ended(opened, "while opening the port");
    if (options.command == Command::Online || options.bringOnline) {
        const ExitCode established = establish(session, options, err, watch);
        if (established != kExitSuccess || watch.interrupted())
            return ended(established, "while bringing the sensor online");
    }
    if (endsItsOwnWay(options)) return std::nullopt;
    return ended(runShortCommand(session, options, out, err, confirm), "before the command finished");
}

ExitCode runRestoreCommand(SensorSession& session, const Options& options, const CommandFileCheck& checked,
                           std::ostream& out, std::ostream& err, ProgressBar& progress,
                           const platform::InterruptWait& interrupted) {
    const ExitCode restored =
        runRestore(session, checked.input, checked.fieldsToKeep, out, err, progress, interrupted);
    if (restored != kExitSuccess || !options.verify) return restored;
    return runInStep(session, CommandEffect::OnlyReads, out, err, [&](std::ostream& o, std::ostream& e) {
        return verifyRestore(session, checked.fileValues, options.file, o, e);
    });
}

ExitCode runCommand(SensorSession& session, const Options& options, std::ostream& out, std::ostream& err,
                    bool errIsTerminal, platform::InterruptWatch& watch) {
    const CommandFileCheck checked = checkCommandFile(options, err);
    if (checked.code != kExitSuccess) return checked.code;
    const Confirmer confirm = terminalConfirmer(err, watch);
    if (const auto code = prepareAndRunShort(session, options, out, err, confirm, watch)) return *code;
    // An interrupt that came as the canceller went: the command has not begun.
    if (watch.interrupted()) return reportInterrupted(watch, "before the command began", err);
    ProgressBar progress(err, errIsTerminal && !options.verbose);
    switch (options.command) {
        case Command::Firmware: return runFirmware(session, checked.input, out, err, progress, watch.waiter());
        case Command::Backup: return runBackup(session, options.file, out, err, progress, watch.waiter());
        case Command::Restore: return runRestoreCommand(session, options, checked, out, err, progress, watch.waiter());
        case Command::Magnets: {
            const MagnetWatchSettings settings{std::chrono::milliseconds(options.intervalMs), options.lengthUnit};
            return runMagnetWatch(session, settings, out, err, watch.waiter());
        }
        default: return kExitUsage;
    }
}

// The log's lines, and after them the messages that standard error did not
// take (it went away under the run: a closed terminal, a dropped session).
std::vector<std::string> logWithUnshownMessages(std::vector<std::string> log, const UnshownMessages& unshown) {
    const std::vector<std::string> messages = unshown ? unshown() : std::vector<std::string>();
    if (messages.empty()) return log;
    log.push_back("Messages that standard error did not take:");
    log.insert(log.end(), messages.begin(), messages.end());
    return log;
}

}  // namespace

ExitCode runTool(const Options& options, std::ostream& out, std::ostream& err, bool errIsTerminal,
                 const UnshownMessages& unshown) {
    switch (options.command) {
        case Command::Help: out << helpText(); return kExitSuccess;
        case Command::Version: out << versionText(); return kExitSuccess;
        case Command::Fields: runFields(out); return kExitSuccess;
        default: break;
    }
    // A log that cannot be written, or that would replace the command's own
    // file, is refused before anything is sent.
    if (!options.logFile.empty()) {
        if (const auto problem = logFileProblem(options)) {
            err << "tavrix: " << *problem << "\n";
            return kExitUsage;
        }
    }
    // One watch for the whole run: an interrupt is told, never the silent
    // end of the signal's default. A firmware download takes a second one.
    platform::InterruptWatch watch(options.command == Command::Firmware ? 2 : 1);
    SensorSession session;
    if (!options.logFile.empty()) session.keepWholeLog();
    if (options.verbose) session.setLogListener([&err](const std::string& line) { err << "tavrix: " << line << "\n"; });
    ExitCode code = runCommand(session, options, out, err, errIsTerminal, watch);
    err.flush();
    if (!options.logFile.empty()) {
        if (const std::string failure =
                saveCommunicationsLog(options.logFile, logWithUnshownMessages(session.communicationsLog(), unshown));
            !failure.empty()) {
            err << "tavrix: cannot write the communications log to " << sensorlink::echoedFileName(options.logFile)
                << ": " << failure << "\n";
            if (code == kExitSuccess) code = kExitUsage;
        }
    }
    return code;
}

}  // namespace tavrix
