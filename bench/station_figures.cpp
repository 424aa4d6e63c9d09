// Prints the figures of the operator's station window: runs started with
// Start against tavrix-sensor-sim with line timing, and the longest the
// window's thread was held during each run, in three situations:
//   - the final-test example without a database: Start to verdict next to
//     the example's floor (as host_run_figures prints it for `run`);
//   - the production example with a firmware download (a rule in force for
//     the simulated sensor's version, a 2400-byte image: about 5 s on the
//     line) on an SQLite production database;
//   - the final-test example with a database server that never answers
//     (each record waits its 2 s bound, then stays in the journal).
// Goals: a run within 1.05 times the floor at the median, and no stall of
// 16 ms (one frame at 60 Hz) in any run of any situation.
// Usage: station_figures [runs]   (default 3)
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "basekit/testing/silent_server.h"
#include "db_init.h"
#include "figure_rounds.h"
#include "host_run_bench.h"
#include "platform/testing/temp_dir.h"
#include "station_window.h"
#include "ui_stall_meter.h"

namespace {

namespace fs = std::filesystem;
using hostbench::Clock;

constexpr figures::Goal kRunGoal{1.05, figures::Better::Lower};
// The heartbeat of the stall meter: no stall can show as less.
constexpr double kStallFloorMs = 2.0;
constexpr figures::Goal kStallGoal{16.0, figures::Better::Lower, figures::Judged::InEveryRound, true};
// The simulated sensor's firmware version, as the rule names it.
constexpr const char* kSimulatorVersion = "000000CB";

void writeRegistry(const fs::path& folder, const std::string& server, const std::string& database) {
    const std::string registry = (folder / "registry.ini").string();
    std::ofstream(registry) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nSQLServer=" << server
                            << "\nSQLDatabase=" << database << "\nSQLLockTimeout=1\nSQLStatementTimeout=2\n";
    ::setenv("VELMOR_REGISTRY", registry.c_str(), 1);
}

struct Rounds {
    std::vector<double> seconds;
    std::vector<double> stalls;
};

// Runs the method `runs` times from the station's Start, each against a
// fresh simulated sensor; nothing when a run did not pass.
std::optional<Rounds> runStation(const char* name, const fs::path& folder, const std::string& method, int runs) {
    auto opened = host::StationWindow::open({method, "", (folder / "reports").string()});
    if (auto* error = std::get_if<host::HostError>(&opened)) {
        std::fprintf(stderr, "station_figures: %s\n", error->message.c_str());
        return std::nullopt;
    }
    auto& window = std::get<std::unique_ptr<host::StationWindow>>(opened);
    window->show();
    Rounds rounds;
    UiStallMeter meter;
    for (int run = 1; run <= runs; ++run) {
        hostbench::Simulator sensor(folder);
        if (sensor.path().empty()) {
            std::fprintf(stderr, "station_figures: the simulated sensor did not start\n");
            return std::nullopt;
        }
        window->serialEntry()->setText(QString("SN-%1").arg(run));
        meter.reset();
        const auto started = Clock::now();
        const int status = window->start() ? window->waitForRunEnd() : window->lastStatus();
        const double wall = std::chrono::duration<double>(Clock::now() - started).count();
        const double stall = meter.longestMs();
        if (status != 0) {
            std::fprintf(stderr, "station_figures: %s, run %d failed (exit %d): %s\n", name, run, status,
                         window->verdictLabel()->text().toStdString().c_str());
            return std::nullopt;
        }
        rounds.seconds.push_back(wall);
        rounds.stalls.push_back(stall);
        std::printf("%s, run %d: %.3f s, longest stall %.1f ms; %s\n", name, run, wall, stall,
                    window->recordLabel()->text().toStdString().c_str());
    }
    return rounds;
}

void printStalls(const char* what, const Rounds& rounds) {
    std::printf("%s\n", figures::figureLine(what, figures::spreadOf(rounds.stalls), rounds.stalls.size(), "%.1f", "ms",
                                            kStallFloorMs, kStallGoal)
                            .c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    const hostbench::ScratchFolder scratch;
    const fs::path& folder = scratch.path();
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    const std::string finalTest = (folder / "final-test.method").string();
    fs::copy_file(fs::path(TAVRIX_EXAMPLE_METHOD), finalTest);

    // No database: the window's own work, not a server's, is measured.
    writeRegistry(folder, "", "");
    const double floor = hostbench::kFinalTestFloor;
    std::printf("floor: %.3f s (the final-test example, as host_run_figures)\n", floor);
    const auto plain = runStation("final test", folder, finalTest, runs);
    if (!plain) return 1;
    std::vector<double> ratios;
    for (const double seconds : plain->seconds) ratios.push_back(seconds / floor);

    // The production example downloading firmware on every run.
    const std::string production = (folder / "production-test.method").string();
    fs::copy_file(fs::path(TAVRIX_PRODUCTION_METHOD), production);
    fs::create_directories(folder / "backups");
    std::string image;
    for (int line = 0; line < 40; ++line) {
        image += "00 3A";
        for (int byte = 0; byte < 58; ++byte) image += " " + std::string(1, "0123456789ABCDEF"[(line + byte) % 16]) + "5";
        image += "\n";
    }
    std::ofstream(folder / "firmware.hex") << image;
    std::ofstream(folder / "schema.sql") << testsupport::TempDir::read(TAVRIX_SAMPLE_SCHEMA)
                                         << "INSERT INTO \"Tavrix Firmware Rules\" (\"Firmware Filename\", Uploads, "
                                            "Enabled, \"Current SW Rev\") VALUES ('"
                                         << (folder / "firmware.hex").string() << "', '0', 1, '" << kSimulatorVersion
                                         << "');\n";
    std::ostringstream initOut, initErr;
    if (host::initDatabase({(folder / "production.db").string(), (folder / "schema.sql").string(), false}, initOut,
                           initErr) != 0) {
        std::fprintf(stderr, "station_figures: %s", initErr.str().c_str());
        return 1;
    }
    writeRegistry(folder, "", (folder / "production.db").string());
    const auto download = runStation("production with a firmware download", folder, production, runs);
    if (!download) return 1;

    // A database server that never answers.
    sqltest::SilentServer server;
    if (!server.silent()) {
        std::fprintf(stderr, "station_figures: the loopback listener's queue did not fill\n");
        return 1;
    }
    writeRegistry(folder, server.address(), "production");
    const auto silent = runStation("final test, database never answers", folder, finalTest, runs);
    if (!silent) return 1;

    std::printf("%s\n", figures::figureLine("station run, Start to verdict / its floor", figures::spreadOf(ratios),
                                            ratios.size(), "%.3f", "x", 1.0, kRunGoal)
                            .c_str());
    printStalls("station window's longest stall during a run", *plain);
    printStalls("longest stall, production example with a firmware download", *download);
    printStalls("longest stall, database that never answers", *silent);
    return 0;
}
