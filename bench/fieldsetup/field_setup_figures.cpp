// Figures of the field setup program, printed (never asserted), each as
// min / median / max over rounds (at least 5) against its floor and goal,
// on a real X display (a virtual 1920x1080 one with a window manager when
// none is given) with every main window maximized as the program shows it:
//  - the time from start to the first painted main window in demonstration
//    mode, and the largest stall of the user-interface thread from start to
//    communications established and the information read;
//  - the largest stall of the user-interface thread while communications
//    are established, while the sensor information is read in full, and
//    while a lost line is supervised and reopened, against the in-process
//    simulator with 4800-baud line timing;
//  - the continuous magnet readings per second at that line timing, with the
//    largest stall of the user-interface thread while they run;
//  - the resident memory of the real program, idle in demonstration mode,
//    with its largest parts.
// Usage: field_setup_figures [rounds]   (5 to 50, default 5)
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "field_setup_app.h"
#include "figure_rounds.h"
#include "magnet_positions_view.h"
#include "main_frame.h"
#include "platform/message_box.h"
#include "program_values.h"
#include "resident_memory.h"
#include "timed_application.h"
#include "ui_stall_meter.h"
#include "window_messages.h"

namespace {

using namespace fieldsetup;

// The heartbeat of the stall meter: no stall can show as less.
constexpr double kStallFloorMs = 2.0;
// One frame of a 60 Hz display: a stall below it is never seen.
constexpr figures::Goal kStallInEveryRound{16.0, figures::Better::Lower, figures::Judged::InEveryRound, true};
constexpr figures::Goal kStallAtMedian{16.0, figures::Better::Lower, figures::Judged::AtMedian, true};
constexpr figures::Goal kStartGoal{1000.0, figures::Better::Lower};
constexpr figures::Goal kMemoryGoal{40.0, figures::Better::Lower, figures::Judged::AtMedian, true};
constexpr figures::Goal kMagnetRateGoal{3.0, figures::Better::Higher};
constexpr int kCom = 30;
constexpr int kMagnetView = 3;
constexpr int kContinuousSeconds = 5;
constexpr int kIdleMs = 4000;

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

struct Figures {
    std::vector<double> emptyWindowPaintMs;
    std::vector<double> startToPaintMs, startStallMs;
    std::vector<double> establishStallMs, firstReadStallMs, refreshStallMs, lostLineStallMs;
    std::vector<double> magnetRate, magnetStallMs;
    std::vector<double> residentMb;
};

TimedApplication& timedApp() { return *static_cast<TimedApplication*>(qApp); }

void resetStall(UiStallMeter& meter) {
    meter.reset();
    timedApp().resetSlowest();
}

// "  <what>: largest UI stall S ms; slowest handler H ms (<receiver>)"
void noteStall(const char* what, const UiStallMeter& meter) {
    std::printf("  %s: largest UI stall %.2f ms; slowest handler %.2f ms (%s)\n", what, meter.longestMs(),
                timedApp().slowestMs(), timedApp().slowest().c_str());
}

double megabytes(long kilobytes) { return static_cast<double>(kilobytes) * 1024.0 / 1e6; }

// The floor of a start-up stall: the slowest handler while an empty main
// window is shown maximized and painted the first time (the window
// system's window, its backing store and one full paint).
void emptyWindow(Figures& f, UiStallMeter& meter) {
    QMainWindow window;
    resetStall(meter);
    window.showMaximized();
    waitFor([&] { return window.isVisible() && window.width() > 1000; }, 5000);
    waitFor([] { return false; }, 300);
    f.emptyWindowPaintMs.push_back(timedApp().slowestMs());
    noteStall("empty main window shown maximized", meter);
}

// Start to established in demonstration mode, through the program's own start-up.
bool demonstrationStart(Figures& f, UiStallMeter& meter) {
    appProfile().writeProfileInt(kProfileSection, "COMPort", 0);
    QElapsedTimer sinceStart;
    FirstPaint paint;
    paint.clock = &sinceStart;
    qApp->installEventFilter(&paint);
    FieldSetupApp app;
    resetStall(meter);
    sinceStart.start();
    const bool started = app.InitInstance("") != 0 && app.mainFrame() != nullptr;
    const double initMs = sinceStart.nsecsElapsed() / 1e6;
    if (!started) {
        std::printf("the program did not start (registry or language module missing?)\n");
        qApp->removeEventFilter(&paint);
        return false;
    }
    waitFor([&] { return paint.painted; }, 10000);
    waitFor([&] { return communicationsComplete(*app.mainFrame()); });
    f.startToPaintMs.push_back(paint.atNs / 1e6);
    f.startStallMs.push_back(meter.longestMs());
    std::printf("  demonstration start-up: InitInstance %.2f ms\n", initMs);
    noteStall("demonstration start-up", meter);
    qApp->removeEventFilter(&paint);
    app.ExitInstance();
    return true;
}

// Against the simulator with line timing, in a maximized main window.
void againstTheSimulator(Figures& f, UiStallMeter& meter, SimulatedSensor& sensor) {
    MainFrame frame(sensor.device.get(), kCom);
    meter.reset();
    frame.create();
    frame.showMaximized();
    waitFor([&] { return frame.currentView() == 0 && frame.linkState() == kLinkIdle; });
    f.establishStallMs.push_back(meter.longestMs());
    meter.reset();
    waitFor([&] { return communicationsComplete(frame); });
    f.firstReadStallMs.push_back(meter.longestMs());

    frame.statusPanel()->setText("");
    meter.reset();
    uikit::postMessage(&frame, uikit::kWmCommand, kCmdRefresh);
    waitFor([&] { return communicationsComplete(frame); });
    f.refreshStallMs.push_back(meter.longestMs());

    // The line goes; the window finds it lost, reopens the port four times
    // in vain, then the line is back and the window reads the sensor again.
    resetStall(meter);
    sensor.line.disconnect();
    uikit::postMessage(&frame, uikit::kWmCommand, kCmdRefresh);
    waitFor([&] { return frame.reconnectAttempts() >= 4; });
    sensor.line.reconnect();
    frame.statusPanel()->setText("");
    waitFor([&] { return communicationsComplete(frame); });
    f.lostLineStallMs.push_back(meter.longestMs());
    noteStall("lost line", meter);

    // Continuous magnet readings: readings (both positions) per second, and
    // the largest stall of the thread meanwhile.
    auto* magnets = static_cast<MagnetPositionsView*>(frame.view(kMagnetView));
    frame.selectView(kMagnetView);
    waitFor([&] { return !magnets->isReading() && !frame.isBusy(); });
    magnets->continuousBox()->click();
    const int firstCycle = magnets->completedCycles();
    waitFor([&] { return magnets->completedCycles() > firstCycle; });  // running
    const int cyclesBefore = magnets->completedCycles();
    QElapsedTimer clock;
    meter.reset();
    clock.start();
    waitFor([] { return false; }, kContinuousSeconds * 1000);
    f.magnetRate.push_back((magnets->completedCycles() - cyclesBefore) / (clock.nsecsElapsed() / 1e9));
    f.magnetStallMs.push_back(meter.longestMs());
    magnets->continuousBox()->click();
    waitFor([&] { return !magnets->isReading(); });
}

// What of a process's resident memory the program cannot shed: the window
// system's backing store of its window and the pages of the system's and
// Qt's libraries (every mapped library outside the program's own folders).
double sheddableFloorMb(const std::vector<ResidentPart>& parts) {
    long kb = 0;
    for (const ResidentPart& part : parts) {
        const bool backingStore = part.name.rfind("/memfd:xorg", 0) == 0;
        const bool systemLibrary = part.name.find(".so") != std::string::npos &&
                                   part.name.rfind("/usr/", 0) == 0;
        if (backingStore || systemLibrary) kb += part.kilobytes;
    }
    return megabytes(kb);
}

// The real program, idle and maximized in demonstration mode; the last
// round also prints its largest resident parts and returns the floor they
// show (0 in the other rounds).
double idleProgram(Figures& f, bool printParts) {
    QProcess program;
    program.setProgram(QCoreApplication::applicationDirPath() + "/tavrix-field-setup");
    program.setArguments({"/CP:0"});
    program.start();
    if (!program.waitForStarted(5000)) {
        std::printf("tavrix-field-setup could not be started\n");
        return 0.0;
    }
    waitFor([] { return false; }, kIdleMs);
    const long pid = static_cast<long>(program.processId());
    f.residentMb.push_back(megabytes(residentKilobytes(pid)));
    double floorMb = 0.0;
    if (printParts) {
        std::printf("largest resident parts of the idle program:\n");
        const auto parts = residentParts(pid);
        for (std::size_t i = 0; i < parts.size() && i < 14; ++i)
            std::printf("  %8ld kB  %s\n", parts[i].kilobytes, parts[i].name.c_str());
        floorMb = sheddableFloorMb(parts);
    }
    program.terminate();
    if (!program.waitForFinished(5000)) program.kill();
    return floorMb;
}

void print(const char* name, const std::vector<double>& values, const char* unit, double floor,
           const figures::Goal& goal) {
    std::printf("%s\n", figures::figureLine(name, figures::spreadOf(values), values.size(), "%.1f", unit, floor, goal)
                            .c_str());
}

}  // namespace

int main(int argc, char** argv) {
    runOnRealDisplay(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    if (rounds < 5 || rounds > 50) {
        std::fprintf(stderr, "usage: field_setup_figures [rounds]   (5 to 50, default 5)\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir profiles;
    qputenv("XDG_CONFIG_HOME", profiles.path().toUtf8());
    TimedApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Nothing modal may wait for a user here: every question is answered Cancel.
    uikit::installModalAnswerer(std::make_shared<FixedAnswerer>(platform::kIdCancel, "question answered Cancel"));
    UiStallMeter meter;
    const QSize screen = QGuiApplication::primaryScreen()->size();
    std::printf("Field setup figures (platform %s, screen %dx%d, %d rounds)\n",
                QGuiApplication::platformName().toUtf8().constData(), screen.width(), screen.height(), rounds);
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

    Figures f;
    for (int round = 0; round < rounds; ++round) emptyWindow(f, meter);
    for (int round = 0; round < rounds; ++round)
        if (!demonstrationStart(f, meter)) return 1;
    const double emptyPaintMs = figures::spreadOf(f.emptyWindowPaintMs).median;
    print("slowest handler showing an empty main window maximized", f.emptyWindowPaintMs, "ms", kStallFloorMs,
          kStallAtMedian);
    print("start to first painted main window, demonstration mode", f.startToPaintMs, "ms", 0.0, kStartGoal);
    print("largest UI stall, demonstration start-up to established (floor: the empty window's median)",
          f.startStallMs, "ms", std::max(kStallFloorMs, emptyPaintMs), kStallAtMedian);

    loadEnglishLanguage();
    SimulatedSensor sensor(kCom, true);
    if (!sensor.open()) return 1;
    for (int round = 0; round < rounds; ++round) againstTheSimulator(f, meter, sensor);
    sensor.device->closePort();
    print("largest UI stall, establishment (bring online, security release)", f.establishStallMs, "ms",
          kStallFloorMs, kStallAtMedian);
    print("largest UI stall, first sensor information read", f.firstReadStallMs, "ms", kStallFloorMs,
          kStallAtMedian);
    print("largest UI stall, full sensor information refresh", f.refreshStallMs, "ms", kStallFloorMs,
          kStallAtMedian);
    print("largest UI stall, lost line, 4 reopen attempts, reconnection and refresh", f.lostLineStallMs, "ms",
          kStallFloorMs, kStallInEveryRound);
    print("continuous magnet readings", f.magnetRate, "readings/s", 0.0, kMagnetRateGoal);
    print("largest UI stall, continuous magnet readings", f.magnetStallMs, "ms", kStallFloorMs, kStallAtMedian);

    // The floor of the memory figure: the maximized window's backing store
    // and the system's and Qt's library pages, as the last round found them.
    double floorMb = 0.0;
    for (int round = 0; round < rounds; ++round) floorMb = idleProgram(f, round == rounds - 1);
    print("resident memory of tavrix-field-setup, idle and maximized in demonstration mode "
          "(floor: backing store and system libraries)",
          f.residentMb, "MB", floorMb, kMemoryGoal);
    return 0;
}
