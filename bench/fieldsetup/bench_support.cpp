/*
 * Helpers shared by the bench programs, which drive the main window and its modal questions
 * without a user. runOnRealDisplay either returns at once or replaces the process with a copy
 * running under a virtual display. waitFor runs a nested event loop that a poll timer or a timeout
 * ends, and the status predicates read the main window's status text for it to wait on.
 * SimulatedSensor registers its simulated port when constructed, and open() then creates the
 * driver's device on it. BenchRegistry points VELMOR_REGISTRY at its own file for exactly its
 * lifetime.
 */
#include "bench_support.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "main_frame.h"
#include "platform/message_box.h"
#include "program_values.h"
#include "uikit/base_dialog.h"
#include "uikit/base_menu.h"
#include "uikit/progress_bar_dialog.h"
#include "uikit/language_manager.h"

namespace fieldsetup {

void runOnRealDisplay(int argc, char** argv) {
    // Either variable means a display or platform is already chosen; the copy started by xvfb-run
    // has DISPLAY set, so it does not start itself again.
    if (std::getenv("QT_QPA_PLATFORM") != nullptr || std::getenv("DISPLAY") != nullptr) return;
    // xvfb-run gives the program a display of its own; the window manager
    // runs beside it, so that windows are placed and maximized as on a desktop.
    std::vector<std::string> words = {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", "sh", "-c",
                                      "openbox & wm=$!; sleep 1; \"$0\" \"$@\"; status=$?; kill $wm; exit $status"};
    // The program's own arguments follow the sh -c script, so "$0" is the program and "$@" its
    // arguments.
    for (int i = 0; i < argc; ++i) words.emplace_back(argv[i]);
    std::vector<char*> args;
    // The pointers point into `words`, which lives until execvp; execvp needs the list to end with
    // a null pointer.
    for (std::string& word : words) args.push_back(word.data());
    args.push_back(nullptr);
    // Output still buffered here would be lost when exec replaces the process.
    std::fflush(stdout);
    ::execvp(args[0], args.data());
    // execvp only returns when it has failed.
    std::fprintf(stderr, "%s: no DISPLAY given and xvfb-run could not be started\n", argv[0]);
    std::exit(2);
}

bool waitFor(const std::function<bool()>& done, int timeoutMs, int pollMs) {
    // A condition that already holds returns at once, without starting a loop.
    if (done()) return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(pollMs);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    // The timeout only ends the loop; the result comes from checking `done` once more, so a
    // condition met at the last moment still counts.
    QTimer::singleShot(timeoutMs, &loop, [&] { loop.quit(); });
    check.start();
    loop.exec();
    return done();
}

bool communicationsComplete(const MainFrame& frame) {
    return frame.statusPanel()->text() == QStringLiteral("Communications Complete");
}

bool restoreCompleteAndReestablished(const MainFrame& frame) {
    // The frame must also no longer report isKeepingOutcome, so the text alone does not satisfy
    // the wait.
    return frame.statusPanel()->text().startsWith(QStringLiteral("Restore complete: ")) && !frame.isKeepingOutcome();
}

bool applyComplete(const MainFrame& frame) {
    return frame.statusPanel()->text().startsWith(QStringLiteral("Apply complete: "));
}

int FixedAnswerer::messageBox(const uikit::MessageBoxQuestion& question) {
    std::printf("  (%s: %s)\n", label_.c_str(), question.text.c_str());
    return answer_;
}

std::optional<std::string> FixedAnswerer::fileDialog(const uikit::FileDialogQuestion&) {
    // An empty path cancels, and only dialogs that are answered with the path are counted.
    if (filePath_.empty()) return std::nullopt;
    ++fileDialogsAnswered_;
    return filePath_;
}

int FixedAnswerer::runDialog(QDialog&) { return uikit::kDialogCancel; }

bool loadEnglishLanguage() {
    uikit::LanguageManager::instance()->init(TAVRIX_APP_DIR, kLanguageProfileName);
    return uikit::LanguageManager::instance()->loadLanguage(1) == 1;
}

SimulatedSensor::SimulatedSensor(int comNumber, bool lineTiming)
    : com(comNumber),
      model(std::make_shared<simulator::SensorModel>()),
      line(simulator::registerSimulatedPort(static_cast<unsigned>(comNumber), model, lineTiming)) {}

bool SimulatedSensor::open() {
    TavrixAnalogSerialDevice::inQTX__ = 0;
    device = std::make_unique<TavrixAnalogSerialDevice>();
    device->init("");
    // The port path is derived from the COM number by comPortPath; openPort reports success as 1.
    return device->openPort(comPortPath(com), 0, 1) == 1;
}

BenchRegistry::BenchRegistry(int com, const std::string& devicePath, const std::string& firmwareFile) {
    // The process id in the file name keeps runs that happen at the same time apart.
    path_ = (std::filesystem::temp_directory_path() /
             ("tavrix-bench-registry-" + std::to_string(QCoreApplication::applicationPid()) + ".ini"))
                .string();
    std::ofstream file(path_);
    file << "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n"
         << "COM" << com << "=" << devicePath << "\n";
    if (!firmwareFile.empty())
        file << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\Tavrix Analog Field Setup]\n"
             << "FirmwareFileName=" << firmwareFile << "\n";
    file.close();
    // The stream state after close() covers a failed open, write or flush; the variable is set
    // even when writing failed.
    written_ = static_cast<bool>(file);
    ::setenv("VELMOR_REGISTRY", path_.c_str(), 1);
}

BenchRegistry::~BenchRegistry() {
    ::unsetenv("VELMOR_REGISTRY");
    std::error_code ignored;
    // The error_code overload keeps a missing file from throwing in the destructor.
    std::filesystem::remove(path_, ignored);
}

QAction* menuCommand(const MainFrame& frame, int commandId) {
    // Every action under the menu bar is searched, and with duplicate ids the first one found
    // wins.
    for (QAction* action : frame.menuBar()->findChildren<QAction*>())
        if (uikit::BaseMenu::commandIdOf(action) == commandId) return action;
    return nullptr;
}

uikit::ProgressBarDialog* progressWindowOf(const MainFrame& frame) {
    // The window has no type information of Qt's own: looked for among the dialogs.
    for (QDialog* dialog : frame.findChildren<QDialog*>())
        if (auto* progress = dynamic_cast<uikit::ProgressBarDialog*>(dialog)) return progress;
    return nullptr;
}

bool savePicture(QWidget& window, const char* path, const char* note) {
    QPixmap picture;
    if (QScreen* screen = window.screen()) picture = screen->grabWindow(window.winId());
    // The widget renders itself when the screen grab is empty or its size differs from the
    // window's.
    if (picture.isNull() || picture.size() != window.size()) picture = window.grab();
    const bool saved = picture.save(QString::fromLocal8Bit(path), "PNG");
    std::printf("%s: %dx%d%s\n", path, picture.width(), picture.height(), note);
    return saved;
}

bool saveScreenArea(const QRect& area, const char* path, const char* note) {
    QScreen* screen = QGuiApplication::screenAt(area.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return false;
    // The area is clipped to the screen, and grabWindow takes coordinates relative to the screen's
    // origin: with a screen at (1920,0), x 2000 becomes 80.
    const QRect onScreen = area.intersected(screen->geometry());
    const QPoint origin = screen->geometry().topLeft();
    const QPixmap picture = screen->grabWindow(0, onScreen.x() - origin.x(), onScreen.y() - origin.y(),
                                               onScreen.width(), onScreen.height());
    // An empty grab is never saved, but it is still printed as 0x0.
    const bool saved = !picture.isNull() && picture.save(QString::fromLocal8Bit(path), "PNG");
    std::printf("%s: %dx%d%s\n", path, picture.width(), picture.height(), note);
    return saved;
}

}  // namespace fieldsetup
