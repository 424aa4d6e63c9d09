// The resident memory of the field setup program over a shift of continuous
// magnet readings, simulated at speed, printed (never asserted):
//  1. the real window reads both magnets continuously from the in-process
//     simulator with 4800-baud line timing for a few seconds, which gives
//     the lines the communications log gains per second and what they say;
//  2. eight hours of those lines are then logged as fast as the machine
//     allows, the communications log view shown and refreshed once every
//     simulated minute, and the process's resident memory is sampled every
//     simulated quarter hour;
//  3. the growth is the slope of a straight line fitted to the samples of
//     hours 1 to 8 (the first hour fills the log to its bound), in kB per
//     hour. One round with the log's bound lifted shows what an unbounded
//     log would grow by.
// Usage: shift_memory_figures [rounds]   (3 to 20, default 3)
#include <QApplication>
#include <QTemporaryDir>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "communications_log_view.h"
#include "figure_rounds.h"
#include "magnet_positions_view.h"
#include "main_frame.h"
#include "platform/message_box.h"
#include "program_values.h"
#include "resident_memory.h"

namespace {

using namespace fieldsetup;

constexpr int kCom = 31;
constexpr int kMagnetView = 3;
constexpr int kLogView = 4;
constexpr int kSampleSeconds = 10;
constexpr int kShiftHours = 8;
constexpr int kSamplesPerHour = 4;
// Flat: less than a page of growth a minute over the shift.
constexpr figures::Goal kGrowthGoal{240.0, figures::Better::Lower, figures::Judged::InEveryRound};

// What continuous readings write into the log: lines per second and a
// sample of them.
struct LogTraffic {
    double linesPerSecond = 0.0;
    std::vector<std::string> sample;
};

LogTraffic measureTraffic(MainFrame& frame, TavrixAnalogSerialDevice& device) {
    auto* magnets = static_cast<MagnetPositionsView*>(frame.view(kMagnetView));
    frame.selectView(kMagnetView);
    waitFor([&] { return !magnets->isReading() && !frame.isBusy(); });
    magnets->continuousBox()->click();
    const int firstCycle = magnets->completedCycles();
    waitFor([&] { return magnets->completedCycles() > firstCycle; });
    platform::LineList& log = *device.getCommunicationsLog();
    const std::size_t from = log.endIndex();
    waitFor([] { return false; }, kSampleSeconds * 1000);
    LogTraffic traffic;
    traffic.sample = log.linesFrom(from);
    traffic.linesPerSecond = static_cast<double>(log.endIndex() - from) / kSampleSeconds;
    magnets->continuousBox()->click();
    waitFor([&] { return !magnets->isReading(); });
    return traffic;
}

// Least-squares slope of (x, y).
double slopeOf(const std::vector<double>& x, const std::vector<double>& y) {
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double d = n * sxx - sx * sx;
    return d == 0.0 ? 0.0 : (n * sxy - sx * sy) / d;
}

// One simulated shift; returns the growth in kB per hour over hours 1 to 8.
double simulatedShift(MainFrame& frame, TavrixAnalogSerialDevice& device, const LogTraffic& traffic) {
    platform::LineList& log = *device.getCommunicationsLog();
    SensorView* view = frame.view(kLogView);
    const auto linesPerMinute = static_cast<std::size_t>(traffic.linesPerSecond * 60.0 + 0.5);
    std::size_t next = 0;
    std::vector<double> hours, kilobytes;
    const long startKb = residentKilobytes(::getpid());
    for (int minute = 1; minute <= kShiftHours * 60; ++minute) {
        for (std::size_t i = 0; i < linesPerMinute; ++i) log.append(traffic.sample[next++ % traffic.sample.size()]);
        view->getCurrentValues();
        QApplication::processEvents();
        if (minute % (60 / kSamplesPerHour) == 0 && minute >= 60) {
            hours.push_back(minute / 60.0);
            kilobytes.push_back(static_cast<double>(residentKilobytes(::getpid())));
        }
    }
    const double slope = slopeOf(hours, kilobytes);
    std::printf("  shift: resident %ld kB at the start, %.0f kB after hour 1, %.0f kB after hour %d; %.1f kB/hour\n",
                startKb, kilobytes.front(), kilobytes.back(), kShiftHours, slope);
    return slope;
}

}  // namespace

int main(int argc, char** argv) {
    runOnRealDisplay(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    if (rounds < 3 || rounds > 20) {
        std::fprintf(stderr, "usage: shift_memory_figures [rounds]   (3 to 20, default 3)\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir profiles;
    qputenv("XDG_CONFIG_HOME", profiles.path().toUtf8());
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    uikit::installModalAnswerer(std::make_shared<FixedAnswerer>(platform::kIdCancel, "question answered Cancel"));
    if (!loadEnglishLanguage()) return 1;
    SimulatedSensor sensor(kCom, true);
    if (!sensor.open()) return 1;
    MainFrame frame(sensor.device.get(), kCom);
    frame.create();
    frame.showMaximized();
    if (!waitFor([&] { return communicationsComplete(frame); })) return 1;

    const LogTraffic traffic = measureTraffic(frame, *sensor.device);
    std::printf("Shift memory figures (%d rounds of %d simulated hours): continuous readings log %.1f lines/s "
                "(%zu lines in %d s); the log keeps %zu lines\n",
                rounds, kShiftHours, traffic.linesPerSecond, traffic.sample.size(), kSampleSeconds,
                sensor.device->getCommunicationsLog()->capacity());
    if (traffic.sample.empty()) return 1;
    frame.selectView(kLogView);

    std::vector<double> growth;
    for (int round = 0; round < rounds; ++round) growth.push_back(simulatedShift(frame, *sensor.device, traffic));
    std::printf("%s\n", figures::figureLine("resident memory growth over a simulated 8-hour shift of continuous "
                                            "magnet readings, communications log shown",
                                            figures::spreadOf(growth), growth.size(), "%.1f", "kB/hour", 0.0,
                                            kGrowthGoal)
                            .c_str());

    // For comparison: the same shift with the log's bound lifted.
    sensor.device->getCommunicationsLog()->setCapacity(0);
    std::printf("for comparison, without a bound on the log:\n");
    simulatedShift(frame, *sensor.device, traffic);
    sensor.device->closePort();
    return 0;
}
