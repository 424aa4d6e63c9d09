// Takes a picture of the field setup program on a sensor served by
// tavrix-sensor-sim on a pseudo-terminal, in one of these scenes:
//   factory-menu       the Factory menu open
//   password           the access code dialog of "Set Sensor Parameters As
//                      Factory Defaults", a few letters typed
//   restore-progress   the progress window half-way through a restore of a
//                      backup just taken (start the simulator with --delay
//                      so that the restore lasts)
//   restore-stopped    the window after a restore that the sensor stopped by
//                      refusing a field (start the simulator with --refuse 05):
//                      the status line says how far it got, the LED is red
//   dac-calibration    the DAC calibration view with the values read
//   firmware-download  the firmware view with its progress bar part-way
//   firmware-downloaded the firmware view once its download has ended
// Usage: factory-screenshot <sensor-port> <output.png> <scene>
// Run it under a display server with a window manager (Xvfb and openbox):
// scripts/factory-screenshots.sh starts the simulators and takes them all.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bench_support.h"
#include "firmware_download_view.h"
#include "language/string_ids.h"
#include "main_frame.h"
#include "password_dialog.h"
#include "platform/atomic_file.h"
#include "program_values.h"
#include "sensorlink/backup_file.h"
#include "sensorlink/field_catalogue.h"
#include "transfer_bench.h"
#include "uikit/base_dialog.h"
#include "uikit/progress_bar_dialog.h"
#include "uikit/string_resources.h"
#include "window_messages.h"

namespace {

using namespace fieldsetup;

constexpr int kCom = 3;
constexpr int kDacCalibrationView = 6;
constexpr int kFirmwareView = 7;
constexpr int kWaitMs = 60000;
// A firmware image that takes about 13 s at 4800 baud.
constexpr std::size_t kFirmwareFrames = 48;

struct Scene {
    MainFrame& frame;
    const char* picture;
};

// The window with whatever lies over it on the screen: its menus, or a
// dialog that reaches beyond it.
bool pictureWith(const Scene& scene, const QWidget* over, bool complete) {
    QRect area = scene.frame.geometry();
    if (over != nullptr) area = area.united(over->frameGeometry());
    return saveScreenArea(area, scene.picture, complete ? "" : " (not complete)");
}

// Answers confirmations Yes, file dialogs with a file of the run's own, and
// shows a modal dialog for the picture before cancelling it.
class ScreenshotAnswerer : public FixedAnswerer {
public:
    ScreenshotAnswerer() : FixedAnswerer(platform::kIdYes, "answered Yes") {}
    std::function<void(QDialog&)> onDialog;
    int runDialog(QDialog& dialog) override {
        if (onDialog) onDialog(dialog);
        return uikit::kDialogCancel;
    }
};

// Waits until the main window is active, so that menus open and the focus
// shows as a user sees it. A window manager that starts beside this program
// misses a request made before it runs, so the request is repeated until it
// is served.
bool activate(MainFrame& frame) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        frame.activateWindow();
        if (QTest::qWaitForWindowActive(&frame, 500)) return true;
    }
    std::fprintf(stderr, "factory-screenshot: the main window did not become active (no window manager?)\n");
    return false;
}

bool factoryMenu(const Scene& scene) {
    QAction* backup = menuCommand(scene.frame, kCmdBackupToFile);
    auto* factory = backup != nullptr ? qobject_cast<QMenu*>(backup->parent()) : nullptr;
    if (factory == nullptr) {
        std::fprintf(stderr, "factory-screenshot: the main window has no Factory menu\n");
        return false;
    }
    if (!activate(scene.frame)) return false;
    scene.frame.menuBar()->setActiveAction(factory->menuAction());
    const bool open = QTest::qWaitFor([&] { return factory->isVisible(); }, 5000);
    QTest::qWait(300);
    return pictureWith(scene, factory, open);
}

bool password(const Scene& scene, ScreenshotAnswerer& answerer) {
    bool saved = false;
    bool shown = false;
    answerer.onDialog = [&](QDialog& dialog) {
        dialog.show();
        dialog.activateWindow();
        shown = QTest::qWaitForWindowActive(&dialog);
        if (auto* code = dialog.findChild<QLineEdit*>()) QTest::keyClicks(code, "quiet");
        QTest::qWait(300);
        saved = pictureWith(scene, &dialog, shown);
        dialog.hide();
    };
    if (!activate(scene.frame)) return false;
    menuCommand(scene.frame, kCmdSetAsFactoryDefaults)->trigger();
    return QTest::qWaitFor([&] { return saved; }, kWaitMs);
}

bool restoreProgress(const Scene& scene, ScreenshotAnswerer& answerer, const std::string& file) {
    answerer.answerFileDialogsWith(file);
    // The backup to restore from, taken first.
    menuCommand(scene.frame, kCmdBackupToFile)->trigger();
    if (!QTest::qWaitFor([&] { return answerer.fileDialogsAnswered() == 1 && progressWindowOf(scene.frame) == nullptr; },
                         kWaitMs) ||
        !std::filesystem::exists(file))
        return false;
    // The picture is taken inside the restore's own progress loop, half-way;
    // afterwards the window establishes communications anew.
    bool saved = false;
    bool establishing = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* progress = progressWindowOf(scene.frame);
        if (!saved && progress != nullptr && progress->position() * 2 >= progress->fullScale()) {
            QTest::qWait(100);
            saved = pictureWith(scene, progress, true);
        }
        if (saved && scene.frame.statusPanel()->text() == uikit::loadQString(language::text::kEstablishCommunications))
            establishing = true;
    });
    look.start(20);
    menuCommand(scene.frame, kCmdRestoreFromFile)->trigger();
    return QTest::qWaitFor(
        [&] {
            return saved && establishing && progressWindowOf(scene.frame) == nullptr &&
                   restoreCompleteAndReestablished(scene.frame);
        },
        kWaitMs);
}

bool restoreStopped(const Scene& scene, ScreenshotAnswerer& answerer, const std::string& file) {
    sensorlink::FieldValues values;
    for (const uint8_t field : sensorlink::backupFieldSet()) values[field] = 0;
    if (platform::writeFileAtomically(file, sensorlink::backupFileText(values)) != 0) return false;
    answerer.answerFileDialogsWith(file);
    menuCommand(scene.frame, kCmdRestoreFromFile)->trigger();
    const bool stopped = QTest::qWaitFor(
        [&] {
            return progressWindowOf(scene.frame) == nullptr &&
                   scene.frame.statusPanel()->text().startsWith(QStringLiteral("Restore stopped after "));
        },
        kWaitMs);
    QTest::qWait(300);
    return pictureWith(scene, nullptr, stopped);
}

bool dacCalibration(const Scene& scene) {
    scene.frame.statusPanel()->setText("");
    scene.frame.selectView(kDacCalibrationView);
    const bool complete = QTest::qWaitFor([&] { return communicationsComplete(scene.frame); }, kWaitMs);
    QTest::qWait(300);
    return pictureWith(scene, nullptr, complete);
}

// The firmware view part-way through its download, or once it has ended
// (`ended`), with the outcome in the status lines.
bool firmwareDownload(const Scene& scene, bool ended) {
    scene.frame.selectView(kFirmwareView);
    auto* view = static_cast<FirmwareDownloadView*>(scene.frame.view(kFirmwareView));
    if (!QTest::qWaitFor([&] { return view->downloadButton()->isEnabled() && !scene.frame.isBusy(); }, kWaitMs))
        return false;
    view->downloadButton()->click();
    // Part-way: four tenths of the image written, as the bar shows it.
    QProgressBar* bar = view->progressBar();
    const bool partWay = QTest::qWaitFor([&] { return bar->maximum() > 1 && bar->value() * 10 >= bar->maximum() * 4; },
                                         kWaitMs);
    QTest::qWait(100);
    const bool saved = ended || pictureWith(scene, nullptr, partWay);
    // The download ends before the sensor's line is closed.
    const bool over = QTest::qWaitFor([&] { return !view->isDownloading() && !scene.frame.isBusy(); }, kWaitMs);
    if (!ended) return saved && over;
    QTest::qWait(300);  // the outcome's status text, after the window's pause
    return pictureWith(scene, nullptr, partWay && over);
}

}  // namespace

int main(int argc, char** argv) {
    static const char* const kScenes[] = {"factory-menu",    "password",          "restore-progress",   "restore-stopped",
                                          "dac-calibration", "firmware-download", "firmware-downloaded"};
    const std::string scene = argc == 4 ? argv[3] : "";
    if (std::find(std::begin(kScenes), std::end(kScenes), scene) == std::end(kScenes)) {
        std::fprintf(stderr,
                     "usage: factory-screenshot <sensor-port> <output.png> "
                     "factory-menu|password|restore-progress|restore-stopped|dac-calibration|firmware-download|"
                     "firmware-downloaded\n");
        return 2;
    }
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    QApplication application(argc, argv);
    auto answerer = std::make_shared<ScreenshotAnswerer>();
    uikit::installModalAnswerer(answerer);
    if (!loadEnglishLanguage()) return 1;
    uikit::setAppDisplayName(uikit::loadString(language::text::kProgramName));

    const bool firmwareScene = scene == "firmware-download" || scene == "firmware-downloaded";
    const std::string firmware = firmwareScene ? bench::writeFirmwareFile(kFirmwareFrames) : "";
    const BenchRegistry registry(kCom, argv[1], firmware);
    TavrixAnalogSerialDevice::inQTX__ = 0;
    TavrixAnalogSerialDevice device;
    device.init("");
    if (!registry.written() || device.openPort(comPortPath(kCom), 0, 1) != 1) {
        std::fprintf(stderr, "factory-screenshot: cannot open the sensor on %s\n", argv[1]);
        return 1;
    }
    bool saved = false;
    {
        MainFrame frame(&device, kCom);
        frame.create();
        frame.showNormal();
        frame.resize(1100, 700);
        if (!QTest::qWaitFor([&] { return communicationsComplete(frame); }, kWaitMs))
            std::printf("communications were not established\n");
        const Scene shot{frame, argv[2]};
        if (scene == "factory-menu") saved = factoryMenu(shot);
        else if (scene == "password") saved = password(shot, *answerer);
        else if (scene == "restore-progress") saved = restoreProgress(shot, *answerer, folder.filePath("sensor.dat").toStdString());
        else if (scene == "restore-stopped") saved = restoreStopped(shot, *answerer, folder.filePath("sensor.dat").toStdString());
        else if (scene == "dac-calibration") saved = dacCalibration(shot);
        else saved = firmwareDownload(shot, scene == "firmware-downloaded");
    }
    device.closePort();
    if (!firmware.empty()) std::filesystem::remove(firmware);
    return saved ? 0 : 1;
}
