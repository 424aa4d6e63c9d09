// Prints the figures of a tavrix-host run: how long the shipped example
// method takes against tavrix-sensor-sim with line timing, next to its floor
// (the fixed waits the segments prescribe, plus the time the bytes take on a
// 4800 baud line; the host's own point pace is not part of it), and the CPU
// time the runner spends during the bring-online segment's 3 s power-off
// wait. The goal: a run within 1.05 times the floor at the median.
// Usage: host_run_figures [runs]   (default 5)
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <vector>

#include "figure_rounds.h"
#include "host_run_bench.h"
#include "run_engine.h"

namespace {

namespace fs = std::filesystem;
using hostbench::Clock;

constexpr figures::Goal kGoal{1.05, figures::Better::Lower};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    const hostbench::ScratchFolder scratch;
    const fs::path& folder = scratch.path();
    fs::copy_file(fs::path(TAVRIX_EXAMPLE_METHOD), folder / "final-test.method");

    const double floor = hostbench::kFinalTestFloor;
    std::printf("floor: %.3f s = %.1f s power-off wait + %.1f s after device results + %.3f s line (%d bytes)\n",
                floor, hostbench::kFinalTestPowerOffWait, hostbench::kFinalTestResultSettle,
                hostbench::kFinalTestLineTime, hostbench::kFinalTestLineBytes);
    std::vector<double> ratios;
    int status = 0;
    for (int run = 1; run <= runs && status == 0; ++run) {
        hostbench::Simulator sensor(folder);
        if (sensor.path().empty()) {
            std::fprintf(stderr, "host_run_figures: the simulated sensor did not start\n");
            return 1;
        }
        hostbench::WaitWatch watch;
        std::ostream err(&watch);
        std::ostringstream out;
        host::RunOptions options;
        options.methodPath = (folder / "final-test.method").string();
        const auto started = Clock::now();
        status = host::runToEnd(options, out, err);
        const double wall = std::chrono::duration<double>(Clock::now() - started).count();
        if (status != 0) {
            std::fprintf(stderr, "host_run_figures: the run failed (exit %d):\n%s", status, out.str().c_str());
            break;
        }
        ratios.push_back(wall / floor);
        std::printf("run %d: %.3f s (%.3f s above the floor)", run, wall, wall - floor);
        if (watch.cpuAtWaitStart && watch.cpuAtWaitEnd) {
            const double waited = std::chrono::duration<double>(*watch.wallAtWaitEnd - *watch.wallAtWaitStart).count();
            const double cpu = *watch.cpuAtWaitEnd - *watch.cpuAtWaitStart;
            std::printf("; power-off wait %.3f s, CPU %.1f ms (%.2f %%)", waited, cpu * 1e3, 100.0 * cpu / waited);
        }
        std::printf("\n");
    }
    if (!ratios.empty())
        std::printf("%s\n", figures::figureLine("final-test method / its floor", figures::spreadOf(ratios), ratios.size(),
                                                "%.3f", "x", 1.0, kGoal)
                                .c_str());
    return status;
}
