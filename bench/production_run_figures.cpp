// Prints the figures of the shipped production method
// (examples/production-test.method) run by the host runner against
// tavrix-sensor-sim with line timing and an SQLite production database made
// from the sample: its duration next to its floor, segment by segment, and
// then the time a database formula function spends per evaluation on
// SQLite and on PostgreSQL.
// Usage: production_run_figures [runs] [evaluations]   (default 5 and 50)
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "db_init.h"
#include "figure_rounds.h"
#include "function_lookup_bench.h"
#include "host_run_bench.h"
#include "run_engine.h"
#include "platform/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using hostbench::Clock;
using hostbench::kGetBytes;
using hostbench::kSetBytes;

constexpr double kResultSettle = 0.100;  // the communication segment's wait after each device result
constexpr int kBackupFields = 27;
constexpr double kBackupFieldPause = 0.100;  // the backup's wait after each field's answer
constexpr double kBackupStartPause = 0.050;  // the backup segment's message pause before it starts

// A segment's share of the floor: its fixed waits and the line time of its
// exchanges (the host's own point pace is not part of it).
struct SegmentFloor {
    const char* section;
    const char* waits;
    double fixed;
    int lineBytes;
    // Fixed waits plus line time: WriteScaling is 2 * 0.100 = 0.2 s plus (kSetBytes + kGetBytes)
    // bytes at kSecondsPerByte.
    double seconds() const { return fixed + lineBytes * hostbench::kSecondsPerByte; }
};

// Built once on first call and returned by reference; its order is the order the segments are
// printed in.
const std::vector<SegmentFloor>& floors() {
    static const std::vector<SegmentFloor> table{
        {"Online", "3.0 s power-off wait; programming mode, security release", 3.0, 2 * kSetBytes},
        {"Firmware", "version read, no rule: no pause", 0.0, kGetBytes},
        {"OnlineAgain", "3.0 s power-off wait; programming mode, security release", 3.0, 2 * kSetBytes},
        {"WriteCycleTime", "write, read-back, 100 ms after each", 2 * kResultSettle, kSetBytes + kGetBytes},
        {"WriteGlobalConfiguration", "write, read-back, 100 ms after each", 2 * kResultSettle, kSetBytes + kGetBytes},
        {"WriteOutputConfiguration", "write, read-back, 100 ms after each", 2 * kResultSettle, kSetBytes + kGetBytes},
        {"WriteScaling", "write, read-back, 100 ms after each", 2 * kResultSettle, kSetBytes + kGetBytes},
        {"ReadSerialNumber", "read, 100 ms after it", kResultSettle, kGetBytes},
        {"Backup", "50 ms pause; 27 reads, 100 ms after each", kBackupStartPause + kBackupFields * kBackupFieldPause,
         kBackupFields * kGetBytes},
    };
    // Backup's fixed part is 0.050 + 27 * 0.100 = 2.75 s before its line time.
    return table;
}

// Maps each segment's section name to its seconds for the first specimen; a repeated section keeps
// the later value.
std::map<std::string, double> segmentSeconds(const std::string& reportPath) {
    std::map<std::string, double> out;
    const QJsonObject report =
        QJsonDocument::fromJson(QByteArray::fromStdString(testsupport::TempDir::read(reportPath))).object();
    // Qt's JSON accessors return empty values for absent keys, so a report without specimens gives
    // an empty map, not an error.
    for (const auto& segment : report["specimens"].toArray()[0].toObject()["segments"].toArray())
        out[segment.toObject()["section"].toString().toStdString()] = segment.toObject()["seconds"].toDouble();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // Both counts are at least 1; text that is not a number gives 0 and so becomes 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int evaluations = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    const hostbench::ScratchFolder scratch;
    const fs::path& folder = scratch.path();
    const std::string method = (folder / "production-test.method").string();
    // copy_file throws if the target exists; the scratch folder is new, so it does not.
    fs::copy_file(fs::path(TAVRIX_PRODUCTION_METHOD), method);
    fs::create_directory(folder / "backups");
    std::ostringstream initOut, initErr;
    // On failure the captured error text is printed and the program exits 1 before any run.
    if (host::initDatabase({(folder / "production.db").string(), TAVRIX_SAMPLE_SCHEMA, false}, initOut, initErr) != 0) {
        std::fprintf(stderr, "production_run_figures: %s", initErr.str().c_str());
        return 1;
    }
    const std::string registry = (folder / "registry.ini").string();
    // The registry names the scratch production file as the database, and the environment variable
    // points the runs at it.
    std::ofstream(registry) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nSQLServer=\nSQLDatabase="
                            << (folder / "production.db").string() << "\n";
    ::setenv("VELMOR_REGISTRY", registry.c_str(), 1);

    // The floor is the sum of every segment's fixed waits and line time; bytes is their total on
    // the line.
    double floor = 0.0;
    int bytes = 0;
    for (const SegmentFloor& f : floors()) {
        floor += f.seconds();
        bytes += f.lineBytes;
    }
    std::printf("floor: %.3f s (%d bytes on the line)\n", floor, bytes);
    std::vector<double> ratios;

    std::map<std::string, double> total;
    int status = 0, done = 0;
    // Stops at the first run whose status is not 0.
    for (int run = 1; run <= runs && status == 0; ++run) {
        // A new simulator each run, destroyed at the end of the iteration.
        hostbench::Simulator sensor(folder);
        if (sensor.path().empty()) {
            std::fprintf(stderr, "production_run_figures: the simulated sensor did not start\n");
            return 1;
        }
        hostbench::WaitWatch watch;
        std::ostream err(&watch);
        std::ostringstream out;
        host::RunOptions options;
        options.methodPath = method;
        options.reportPath = (folder / "report.json").string();
        const auto started = Clock::now();
        status = host::runToEnd(options, out, err);
        // Wall time covers all of runToEnd, the host's own pace included, which the floor leaves
        // out.
        const double wall = std::chrono::duration<double>(Clock::now() - started).count();
        if (status != 0) {
            std::fprintf(stderr, "production_run_figures: the run failed (exit %d):\n%s", status, out.str().c_str());
            break;
        }
        std::printf("run %d: %.3f s, %.3fx the floor\n", run, wall, wall / floor);
        ratios.push_back(wall / floor);
        // Per-section sums, divided by the count of completed runs for the means below.
        for (const auto& [section, seconds] : segmentSeconds(options.reportPath)) total[section] += seconds;
        ++done;
        // Emptied so every run starts with an empty backups folder.
        fs::remove_all(folder / "backups");
        fs::create_directory(folder / "backups");
    }
    // Nothing is printed when no run completed.
    if (done > 0) {
        std::printf("%s\n", figures::figureLine("production method / its floor", figures::spreadOf(ratios),
                                                ratios.size(), "%.3f", "x", 1.0, {1.05, figures::Better::Lower})
                                .c_str());
        std::printf("%-26s %8s %8s %8s  %s\n", "segment (mean)", "seconds", "floor", "above", "floor made of");
        for (const SegmentFloor& f : floors()) {
            // A section missing from every report reads as 0 here, so its "above" column comes out
            // negative.
            const double mean = total[f.section] / done;
            std::printf("%-26s %8.3f %8.3f %8.3f  %s, %d bytes\n", f.section, mean, f.seconds(), mean - f.seconds(),
                        f.waits, f.lineBytes);
        }
    }
    std::printf("database formula functions, per evaluation:\n");
    // Printed even after a failed run; the exit code is the last run's status.
    lookupbench::printLookupFigures(evaluations);
    return status;
}
