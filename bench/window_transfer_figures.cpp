// Figures of the long transfers started from the field setup program's
// windows, printed (never asserted) as min / median / max over rounds (at
// least 5) against floor and goal, against the simulated sensor served on a
// pseudo-terminal with 4800-baud timing, in the maximized main window on a
// real X display (a virtual 1920x1080 one with a window manager when none
// is given):
//  - the largest stall of the user-interface thread (the longest gap between
//    two turns of a 2 ms heartbeat timer) during a backup and a restore run
//    from the Factory menu (file dialogs answered by the modal-question
//    seam) and a firmware download run by the Download Firmware view's
//    Download button (goal < 16 ms, one frame of a 60 Hz display);
//  - the firmware rate the view reaches: the image's bytes over the time
//    from the first frame sent to the result in the view's list, divided by
//    the rate the line allows for the frames, as transfer_figures measures
//    it for the command line (target >= 0.95).
// Usage: window_transfer_figures [image-KiB [rounds]]   (default 8 KiB, about
// 18 s a download, and 5 rounds)
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "figure_rounds.h"
#include "firmware_download_view.h"
#include "language/string_ids.h"
#include "main_frame.h"
#include "platform/message_box.h"
#include "program_values.h"
#include "timed_application.h"
#include "transfer_bench.h"
#include "ui_stall_meter.h"
#include "uikit/string_resources.h"
#include "window_messages.h"

namespace {

using namespace fieldsetup;

constexpr int kCom = 40;
constexpr int kFirmwareView = 7;
constexpr int kWaitMs = 600000;
constexpr double kStallFloorMs = 2.0;  // the stall meter's heartbeat
constexpr figures::Goal kStallGoal{16.0, figures::Better::Lower, figures::Judged::AtMedian, true};
constexpr figures::Goal kRateGoal{0.95, figures::Better::Higher};

struct Rounds {
    std::vector<double> backupStallMs, restoreStallMs, firmwareStallMs, firmwareRatio;
};

int linesIn(const std::string& path) {
    std::ifstream file(path);
    int lines = 0;
    for (std::string line; std::getline(file, line);) ++lines;
    return lines;
}

// Runs a Factory menu command through its menu item; the command has ended
// when a file was chosen, no progress window is open any more and `ended`
// holds. Prints its time; returns the largest stall of the thread meanwhile.
double runFactoryCommand(MainFrame& frame, FixedAnswerer& answerer, UiStallMeter& meter, int commandId,
                         const char* what, const std::function<bool()>& ended) {
    QAction* item = menuCommand(frame, commandId);
    if (item == nullptr) {
        std::printf("%s: the Factory menu has no such item\n", what);
        return 0.0;
    }
    const int chosenBefore = answerer.fileDialogsAnswered();
    QElapsedTimer clock;
    meter.reset();
    clock.start();
    static_cast<TimedApplication*>(qApp)->resetSlowest();
    item->trigger();
    const bool done = waitFor(
        [&] { return answerer.fileDialogsAnswered() > chosenBefore && progressWindowOf(frame) == nullptr && ended(); },
        kWaitMs);
    const double stall = meter.longestMs();
    const auto* app = static_cast<TimedApplication*>(qApp);
    std::printf("%s: %.0f ms%s, largest UI stall %.2f ms; slowest handler %.2f ms (%s)\n", what,
                clock.nsecsElapsed() / 1e6, done ? "" : " (DID NOT END)", stall, app->slowestMs(),
                app->slowest().c_str());
    return stall;
}

void firmwareFromView(MainFrame& frame, TavrixAnalogSerialDevice& device, UiStallMeter& meter, Rounds& rounds) {
    frame.statusPanel()->setText("");
    frame.selectView(kFirmwareView);
    auto* view = static_cast<FirmwareDownloadView*>(frame.view(kFirmwareView));
    if (!waitFor([&] { return view->downloadButton()->isEnabled() && !frame.isBusy(); }, 30000)) {
        std::printf("firmware: the view did not find the firmware file '%s'\n", view->firmwarePath().c_str());
        return;
    }
    const QString succeeded = uikit::loadQString(language::text::kFirmwareDownloaded);
    const QString failed = uikit::loadQString(language::text::kFirmwareDownloadFailed);
    const auto lastLine = [&] {
        const int n = view->messageList()->count();
        return n == 0 ? QString() : view->messageList()->item(n - 1)->text();
    };

    // The moments the first frame goes out (the burner knows the image's
    // size just before) and the result shows, noted every millisecond.
    QElapsedTimer clock;
    qint64 firstFrameNs = 0;
    qint64 resultNs = 0;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    // The burner keeps the last download's size until this one starts (it
    // clears it first): a size counts once it was seen cleared.
    bool sizeCleared = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::size_t size = device.firmwareBurner().imageSize();
        if (size == 0) sizeCleared = true;
        if (firstFrameNs == 0 && sizeCleared && size > 0) firstFrameNs = clock.nsecsElapsed();
        if (resultNs == 0 && (lastLine() == succeeded || lastLine() == failed)) resultNs = clock.nsecsElapsed();
    });
    watch.start(1);
    meter.reset();
    static_cast<TimedApplication*>(qApp)->resetSlowest();
    clock.start();
    view->downloadButton()->click();
    waitFor([&] { return resultNs != 0; }, kWaitMs);
    const double stall = meter.longestMs();
    watch.stop();

    const std::size_t bytes = device.firmwareBurner().bytesWritten();
    const std::size_t size = device.firmwareBurner().imageSize();
    const double sending = (resultNs - firstFrameNs) / 1e9;
    const double rate = static_cast<double>(bytes) / sending;
    const double limit = bench::firmwareLineLimit();
    std::printf("firmware from the view: %zu of %zu bytes in frames of %zu+2 bytes, %s\n", bytes, size,
                bench::kFramePayload, lastLine().toStdString().c_str());
    std::printf("  Download to the first frame (bring online, security release, bootloader entry): %.0f ms\n",
                firstFrameNs / 1e6);
    std::printf("  first frame to the result in the list: %.2f s, %.1f bytes/s; line limit %.1f bytes/s; "
                "ratio %.3f\n",
                sending, rate, limit, rate / limit);
    const auto* app = static_cast<TimedApplication*>(qApp);
    std::printf("  Download to the result: %.2f s, largest UI stall %.2f ms; slowest handler %.2f ms (%s)\n",
                resultNs / 1e9, stall, app->slowestMs(), app->slowest().c_str());
    rounds.firmwareStallMs.push_back(stall);
    rounds.firmwareRatio.push_back(rate / limit);
}

void print(const char* name, const std::vector<double>& values, const char* format, const char* unit, double floor,
           const figures::Goal& goal) {
    std::printf("%s\n",
                figures::figureLine(name, figures::spreadOf(values), values.size(), format, unit, floor, goal).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    runOnRealDisplay(argc, argv);
    const long kib = argc > 1 ? std::atol(argv[1]) : 8;
    const int roundCount = argc > 2 ? std::atoi(argv[2]) : 5;
    if (kib < 1 || kib > 256 || roundCount < 5 || roundCount > 50) {
        std::fprintf(stderr,
                     "usage: window_transfer_figures [image-KiB [rounds]]   (1 to 256, default 8; 5 to 50, default 5)\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    TimedApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Confirmations are answered Yes and the file dialogs choose the backup file.
    auto answerer = std::make_shared<FixedAnswerer>(platform::kIdYes, "answered Yes");
    uikit::installModalAnswerer(answerer);
    if (!loadEnglishLanguage()) {
        std::printf("the English language module could not be loaded\n");
        return 1;
    }

    const std::size_t frames = static_cast<std::size_t>(kib) * 1024 / bench::kFramePayload;
    const std::string image = bench::writeFirmwareFile(frames);
    bench::LinedPtySensor sensor;
    if (image.empty() || !sensor.start()) {
        std::printf("cannot set up the simulated sensor or the image file\n");
        return 1;
    }
    const BenchRegistry registry(kCom, sensor.slavePath(), image);
    TavrixAnalogSerialDevice::inQTX__ = 0;
    TavrixAnalogSerialDevice device;
    device.init("");
    if (!registry.written() || device.openPort(comPortPath(kCom), 0, 1) != 1) {
        std::printf("cannot open the simulated sensor on COM%d (%s)\n", kCom, sensor.slavePath().c_str());
        std::filesystem::remove(image);
        return 1;
    }
    std::printf("Window transfer figures (platform %s), sensor on %s with 4800-baud timing\n",
                QGuiApplication::platformName().toUtf8().constData(), sensor.slavePath().c_str());
    Rounds rounds;
    {
        MainFrame frame(&device, kCom);
        frame.create();
        frame.showMaximized();
        if (!waitFor([&] { return communicationsComplete(frame); }, 60000)) {
            std::printf("communications were not established\n");
        } else {
            UiStallMeter meter;
            const std::string backupFile = folder.filePath("sensor.dat").toStdString();
            answerer->answerFileDialogsWith(backupFile);
            for (int round = 1; round <= roundCount; ++round) {
                std::printf("round %d (window %dx%d)\n", round, frame.width(), frame.height());
                rounds.backupStallMs.push_back(runFactoryCommand(frame, *answerer, meter, kCmdBackupToFile,
                                                                 "backup from the Factory menu", [] { return true; }));
                std::printf("  backup file: %d lines (header and 27 fields: 28)\n", linesIn(backupFile));
                frame.statusPanel()->setText("");
                rounds.restoreStallMs.push_back(
                    runFactoryCommand(frame, *answerer, meter, kCmdRestoreFromFile,
                                      "restore from the Factory menu, read back, communications established again",
                                      [&] { return restoreCompleteAndReestablished(frame); }));
                firmwareFromView(frame, device, meter, rounds);
                frame.selectView(0);
                waitFor([&] { return communicationsComplete(frame); }, 60000);
            }
        }
    }
    print("largest UI stall, backup from the Factory menu", rounds.backupStallMs, "%.1f", "ms", kStallFloorMs,
          kStallGoal);
    print("largest UI stall, restore from the Factory menu", rounds.restoreStallMs, "%.1f", "ms", kStallFloorMs,
          kStallGoal);
    print("largest UI stall, firmware download from the view", rounds.firmwareStallMs, "%.1f", "ms", kStallFloorMs,
          kStallGoal);
    print("firmware rate from the view / line limit", rounds.firmwareRatio, "%.3f", "", 0.0, kRateGoal);
    device.closePort();
    std::filesystem::remove(image);
    return 0;
}
