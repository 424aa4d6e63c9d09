// Figures of the field setup program, printed (never asserted):
//  - the largest stall of the user-interface thread while communications are
//    established, while the sensor information is read in full, and while a
//    lost line is supervised and reopened, against the in-process simulator
//    with 4800-baud line timing;
//  - the continuous magnet readings per second at that line timing, with the
//    largest stall of the user-interface thread while they run;
//  - the time from start to the first painted main window in demonstration
//    mode;
//  - the resident memory of the real program, idle in demonstration mode.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <thread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "bench_support.h"
#include "field_setup_app.h"
#include "magnet_positions_view.h"
#include "main_frame.h"
#include "platform/message_box.h"
#include "program_values.h"
#include "ui_stall_meter.h"
#include "window_messages.h"

namespace {

using namespace fieldsetup;

// Catches the first paint of any main window.
class FirstPaint : public QObject {
public:
    bool painted = false;
    qint64 atNs = 0;
    const QElapsedTimer* clock = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!painted && event->type() == QEvent::Paint && dynamic_cast<MainFrame*>(watched) != nullptr) {
            painted = true;
            atNs = clock->nsecsElapsed();
        }
        return false;
    }
};

long residentKilobytes(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir profiles;
    qputenv("XDG_CONFIG_HOME", profiles.path().toUtf8());
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Nothing modal may wait for a user here: every question is answered Cancel.
    uikit::installModalAnswerer(std::make_shared<FixedAnswerer>(platform::kIdCancel, "question answered Cancel"));
    UiStallMeter meter;
    std::printf("Field setup figures (platform %s)\n", qgetenv("QT_QPA_PLATFORM").constData());
    {
        // The meter itself: a handler that takes 30 ms must show as a 30 ms stall.
        meter.reset();
        bool ran = false;
        QTimer::singleShot(0, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ran = true;
        });
        waitFor([&] { return ran; });
        std::printf("stall meter check (a 30 ms handler): %.2f ms\n", meter.longestMs());
    }

    // Start to first paint, demonstration mode, through the program's own start-up.
    {
        appProfile().writeProfileInt(kProfileSection, "COMPort", 0);
        FirstPaint paint;
        paint.clock = &sinceStart;
        application.installEventFilter(&paint);
        FieldSetupApp app;
        meter.reset();
        if (app.InitInstance("") == 0 || app.mainFrame() == nullptr) {
            std::printf("the program did not start (registry or language module missing?)\n");
            return 1;
        }
        waitFor([&] { return paint.painted; }, 10000);
        std::printf("start to first painted main window (demonstration mode): %.1f ms\n", paint.atNs / 1e6);
        waitFor([&] { return communicationsComplete(*app.mainFrame()); });
        std::printf("largest UI stall, demonstration start-up and establishment: %.2f ms\n", meter.longestMs());
        application.removeEventFilter(&paint);
        app.ExitInstance();
    }

    // Against the simulator with line timing.
    constexpr int kCom = 30;
    loadEnglishLanguage();
    SimulatedSensor sensor(kCom, true);
    if (!sensor.open()) return 1;
    {
        MainFrame frame(sensor.device.get(), kCom);
        QElapsedTimer clock;
        meter.reset();
        clock.start();
        frame.create();
        frame.resize(1100, 720);
        frame.show();
        waitFor([&] { return frame.currentView() == 0 && frame.linkState() == kLinkIdle; });
        std::printf("establishment (bring online, security release): %.0f ms, largest UI stall %.2f ms\n",
                    clock.nsecsElapsed() / 1e6, meter.longestMs());
        meter.reset();
        clock.restart();
        waitFor([&] { return communicationsComplete(frame); });
        std::printf("first sensor information read: %.0f ms, largest UI stall %.2f ms\n", clock.nsecsElapsed() / 1e6,
                    meter.longestMs());

        frame.statusPanel()->setText("");
        meter.reset();
        clock.restart();
        uikit::postMessage(&frame, uikit::kWmCommand, kCmdRefresh);
        waitFor([&] { return communicationsComplete(frame); });
        std::printf("full sensor information refresh: %.0f ms, largest UI stall %.2f ms\n", clock.nsecsElapsed() / 1e6,
                    meter.longestMs());

        meter.reset();
        clock.restart();
        sensor.line.disconnect();
        uikit::postMessage(&frame, uikit::kWmCommand, kCmdRefresh);
        waitFor([&] { return frame.reconnectAttempts() >= 4; });
        sensor.line.reconnect();
        frame.statusPanel()->setText("");
        waitFor([&] { return communicationsComplete(frame); });
        std::printf("lost line, 4 reopen attempts, reconnection and refresh: %.0f ms, largest UI stall %.2f ms\n",
                    clock.nsecsElapsed() / 1e6, meter.longestMs());

        // Continuous magnet readings: readings (both positions) per second
        // over 10 s, and the largest stall of the thread meanwhile.
        constexpr int kMagnetView = 3;
        constexpr int kContinuousSeconds = 10;
        auto* magnets = static_cast<MagnetPositionsView*>(frame.view(kMagnetView));
        frame.selectView(kMagnetView);
        waitFor([&] { return !magnets->isReading() && !frame.isBusy(); });
        magnets->continuousBox()->click();
        const int firstCycle = magnets->completedCycles();
        waitFor([&] { return magnets->completedCycles() > firstCycle; });  // running
        const int cyclesBefore = magnets->completedCycles();
        meter.reset();
        clock.restart();
        waitFor([] { return false; }, kContinuousSeconds * 1000);
        const int cycles = magnets->completedCycles() - cyclesBefore;
        const double seconds = clock.nsecsElapsed() / 1e9;
        std::printf("continuous magnet readings: %d in %.1f s = %.2f readings/s (target >= 3), "
                    "largest UI stall %.2f ms (target < 50)\n",
                    cycles, seconds, cycles / seconds, meter.longestMs());
        magnets->continuousBox()->click();
    }
    sensor.device->closePort();

    // The real program, idle in demonstration mode.
    QProcess program;
    program.setProgram(QCoreApplication::applicationDirPath() + "/tavrix-field-setup");
    program.setArguments({"/CP:0"});
    program.start();
    if (program.waitForStarted(5000)) {
        waitFor([] { return false; }, 4000);
        std::printf("resident memory of tavrix-field-setup, idle in demonstration mode: %ld kB\n",
                    residentKilobytes(program.processId()));
        program.terminate();
        if (!program.waitForFinished(5000)) program.kill();
    } else {
        std::printf("tavrix-field-setup could not be started\n");
    }
    return 0;
}
