// Prints the figures of the operator's station window: a run started with
// Start against tavrix-sensor-sim with line timing, from Start to the
// verdict, next to the final-test example's floor (as host_run_figures
// prints it for `tavrix-host run`), and the longest the window's thread was
// held during the run. Goals: a run within 1.05 times the floor at the
// median, and no stall of 16 ms (one frame at 60 Hz) in any run.
// Usage: station_figures [runs]   (default 5)
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "figure_rounds.h"
#include "host_run_bench.h"
#include "station_window.h"
#include "ui_stall_meter.h"

namespace {

namespace fs = std::filesystem;
using hostbench::Clock;

constexpr figures::Goal kRunGoal{1.05, figures::Better::Lower};
// The heartbeat of the stall meter: no stall can show as less.
constexpr double kStallFloorMs = 2.0;
constexpr figures::Goal kStallGoal{16.0, figures::Better::Lower, figures::Judged::InEveryRound, true};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    const hostbench::ScratchFolder scratch;
    const fs::path& folder = scratch.path();
    fs::copy_file(fs::path(TAVRIX_EXAMPLE_METHOD), folder / "final-test.method");
    // No database: the window's own work, not a server's, is measured.
    const std::string registry = (folder / "registry.ini").string();
    std::FILE* file = std::fopen(registry.c_str(), "w");
    if (file != nullptr) std::fclose(file);
    ::setenv("VELMOR_REGISTRY", registry.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);

    auto opened = host::StationWindow::open({(folder / "final-test.method").string(), "", (folder / "reports").string()});
    if (auto* error = std::get_if<host::HostError>(&opened)) {
        std::fprintf(stderr, "station_figures: %s\n", error->message.c_str());
        return 1;
    }
    auto& window = std::get<std::unique_ptr<host::StationWindow>>(opened);
    window->show();

    const double floor = hostbench::kFinalTestFloor;
    std::printf("floor: %.3f s (the final-test example, as host_run_figures)\n", floor);
    std::vector<double> ratios, stalls;
    UiStallMeter meter;
    for (int run = 1; run <= runs; ++run) {
        hostbench::Simulator sensor(folder);
        if (sensor.path().empty()) {
            std::fprintf(stderr, "station_figures: the simulated sensor did not start\n");
            return 1;
        }
        window->serialEntry()->setText(QString("SN-%1").arg(run));
        meter.reset();
        const auto started = Clock::now();
        const int status = window->start();
        const double wall = std::chrono::duration<double>(Clock::now() - started).count();
        const double stall = meter.longestMs();
        if (status != 0) {
            std::fprintf(stderr, "station_figures: run %d failed (exit %d): %s\n", run, status,
                         window->verdictLabel()->text().toStdString().c_str());
            return 1;
        }
        ratios.push_back(wall / floor);
        stalls.push_back(stall);
        std::printf("run %d: %.3f s (%.3f s above the floor), longest stall %.1f ms\n", run, wall, wall - floor, stall);
    }
    std::printf("%s\n", figures::figureLine("station run, Start to verdict / its floor", figures::spreadOf(ratios),
                                            ratios.size(), "%.3f", "x", 1.0, kRunGoal)
                            .c_str());
    std::printf("%s\n", figures::figureLine("station window's longest stall during a run", figures::spreadOf(stalls),
                                            stalls.size(), "%.1f", "ms", kStallFloorMs, kStallGoal)
                            .c_str());
    return 0;
}
