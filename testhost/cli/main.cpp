// tavrix-host: the stand-in of the host test framework. Lists what the
// sensor brick offers and runs test methods with it.
#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <thread>

#include "brick_library.h"
#include "db_flush.h"
#include "db_init.h"
#include "db_upgrade.h"
#include "descriptor_listing.h"
#include "host_command_line.h"
#include "method_editor_window.h"
#include "run_engine.h"
#include "run_history.h"
#include "run_record_spool.h"
#include "serve.h"
#include "station_window.h"
#include "platform/display_check.h"
#include "platform/interrupt_watch.h"
#include "uikit/message_event.h"
#include "uikit/application_end.h"

namespace {

QtMessageHandler qtDefaultHandler = nullptr;

// The offscreen platform notes, for every status window, that it cannot
// size it, and Qt that it has no runtime folder: neither concerns a test
// run, and both would break up the status texts on standard error.
void dropOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains("propagateSizeHints") || message.startsWith("QStandardPaths: XDG_RUNTIME_DIR")) return;
    qtDefaultHandler(type, context, message);
}

int listBrick(const host::ListCommand& list) {
    const std::string path = list.brickPath.empty() ? host::defaultBrickPath() : list.brickPath;
    auto loaded = host::BrickLibrary::open(path);
    if (auto* error = std::get_if<host::HostError>(&loaded)) {
        std::cerr << "tavrix-host: " << error->message << "\n";
        return error->exitStatus;
    }
    host::listDescriptors(std::get<host::BrickLibrary>(loaded).descriptors(), std::cout);
    return host::kExitPassed;
}

platform::DisplayCheck displayCheck() { return platform::checkDisplay(platform::displaySettingsFromEnvironment()); }

// Runs the method on the engine's thread while this thread keeps the
// status windows and questions going; each interrupt (Ctrl-C, SIGTERM) is
// one stop request to the engine.
int runMethod(host::RunOptions options, int argc, char** argv) {
    // Dialogs and status windows need an application; without a display
    // they live offscreen and their texts go to standard error.
    if (!displayCheck().usable) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qtDefaultHandler = qInstallMessageHandler(dropOffscreenNotes);
    QApplication application(argc, argv);
    QApplication::setApplicationName("tavrix-host");
    // The run ends the event loop when it has ended, not a question's window
    // that was the last to close (the engine may still need this thread).
    QApplication::setQuitOnLastWindowClosed(false);
    // The first interrupt stops the run, a second gives up work that was to
    // be finished first (or, with none, ends the program), a third always
    // ends the program.
    platform::InterruptWatch watch(2);
    options.interruptFd = watch.interruptedFd();
    host::RunObserver observer;
    observer.runEnded = [](int) { uikit::postToWindowThread([] { QCoreApplication::quit(); }); };
    options.observer = &observer;
    host::RunEngine engine(options, std::cout, std::cerr);
    std::thread interrupts([&watch, &engine] {
        while (watch.waitForNext()) {
            const host::StopAnswer answer = engine.control().requestStop(host::StopSource::Signal);
            if (!answer.taken) watch.endAsTheDefault();
            // One write a line: the run's status texts come from another thread.
            if (answer.work)
                std::cerr << ("tavrix-host: " + host::stopAnswerText(answer, host::StopSource::Signal) + "\n")
                          << std::flush;
        }
    });
    QApplication::exec();
    const int status = engine.wait();
    watch.release();
    interrupts.join();
    return status;
}

// Opens the window of a command that needs a display (edit, station) and
// runs it until it closes; `open` gives the window or what was wrong.
template <class Open>
int showWindow(const char* command, int argc, char** argv, Open open) {
    if (const auto display = displayCheck(); !display.usable) {
        std::cerr << "tavrix-host: " << command << " needs a display: " << display.reason
                  << "; on a virtual display: xvfb-run tavrix-host " << command << " METHOD\n";
        return host::kExitBadMethod;
    }
    qtDefaultHandler = qInstallMessageHandler(dropOffscreenNotes);
    QApplication application(argc, argv);
    QApplication::setApplicationName("tavrix-host");
    auto opened = open();
    if (auto* error = std::get_if<host::HostError>(&opened)) {
        std::cerr << "tavrix-host: " << error->message << "\n";
        return error->exitStatus;
    }
    auto& window = std::get<0>(opened);
    window->show();
    return QApplication::exec() == 0 ? host::kExitPassed : host::kExitFailed;
}

int editMethod(const host::EditCommand& edit, int argc, char** argv) {
    return showWindow("edit", argc, argv, [&] { return host::MethodEditorWindow::open(edit.methodPath, edit.brickPath); });
}

int openStation(const host::StationCommand& station, int argc, char** argv) {
    return showWindow("station", argc, argv, [&] {
        return host::StationWindow::open({station.methodPath, station.brickPath, station.reportsFolder});
    });
}

// The database commands, with the application object that Qt's SQL
// drivers expect.
template <class Command>
int withSqlApplication(int argc, char** argv, Command command) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("tavrix-host");
    return command();
}

int runDbCommand(const host::DbCommand& db, int argc, char** argv) {
    if (const auto* init = std::get_if<host::DbInitCommand>(&db)) return host::initDatabase(*init, std::cout, std::cerr);
    if (std::holds_alternative<host::DbUpgradeCommand>(db))
        return withSqlApplication(argc, argv, [] { return host::upgradeDatabase(std::cout, std::cerr); });
    return withSqlApplication(argc, argv,
                              [] { return host::flushSpool(host::defaultSpoolPath(), std::cout, std::cerr); });
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = host::parseHostArguments(args);
    if (auto* error = std::get_if<host::HostError>(&parsed)) {
        std::cerr << "tavrix-host: " << error->message << "\n" << host::hostUsage();
        return error->exitStatus;
    }
    const host::HostCommand& command = std::get<host::HostCommand>(parsed);
    if (std::holds_alternative<host::HelpCommand>(command)) {
        std::cout << host::hostHelp();
        return host::kExitPassed;
    }
    if (std::holds_alternative<host::VersionCommand>(command)) {
        std::cout << host::hostVersion();
        return host::kExitPassed;
    }
    if (const auto* list = std::get_if<host::ListCommand>(&command)) return listBrick(*list);
    if (const auto* db = std::get_if<host::DbCommand>(&command)) return runDbCommand(*db, argc, argv);
    if (const auto* history = std::get_if<host::HistoryCommand>(&command))
        return withSqlApplication(argc, argv, [&] { return host::showHistory(*history, std::cout, std::cerr); });
    if (const auto* yield = std::get_if<host::YieldCommand>(&command))
        return withSqlApplication(argc, argv, [&] { return host::showYield(*yield, std::cout, std::cerr); });
    if (const auto* served = std::get_if<host::ServeCommand>(&command))
        return withSqlApplication(argc, argv, [&] { return host::serve(*served, std::cout, std::cerr); });
    const auto* edit = std::get_if<host::EditCommand>(&command);
    const auto* station = std::get_if<host::StationCommand>(&command);
    const int status = edit != nullptr      ? editMethod(*edit, argc, argv)
                       : station != nullptr ? openStation(*station, argc, argv)
                                            : runMethod(std::get<host::RunOptions>(command), argc, argv);
    uikit::awaitPaintThreadsEnded();
    return status;
}
