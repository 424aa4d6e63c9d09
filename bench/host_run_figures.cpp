// Prints the figures of a tavrix-host run: how long the shipped example
// method takes against tavrix-sensor-sim with line timing, next to its floor
// (the fixed waits the segments and the host prescribe, plus the time the
// bytes take on a 4800 baud line), and the CPU time the runner spends during
// the bring-online segment's 3 s power-off wait.
// Usage: host_run_figures [runs]   (default 3)
#include <QApplication>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "method_runner.h"
#include "platform/registry.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The floor of the example: the 3.0 s power-off wait; 100 ms on the device's
// thread after each of the communication segments' three results (write,
// read-back, read); one point of the host's pace for each of the three
// segments to hand over; and the line time of the five exchanges at 4800
// baud, 10 bits a byte: programming mode and security release (Set, 7 bytes
// out, 2 back), the write (Set), the read-back and the read (Get, 3 out, 6 back).
constexpr double kPowerOffWait = 3.0;
constexpr double kResultSettle = 3 * 0.100;
constexpr double kPace = 3 * std::chrono::duration<double>(host::kPointPeriod).count();
constexpr int kLineBytes = 3 * (7 + 2) + 2 * (3 + 6);
constexpr double kLineTime = kLineBytes * 10 / 4800.0;

// Standard error of the runner: status texts arrive here line by line, and
// the CPU clock is read when the power-off wait begins and ends.
class WaitWatch : public std::streambuf {
public:
    std::optional<double> cpuAtWaitStart, cpuAtWaitEnd;
    std::optional<Clock::time_point> wallAtWaitStart, wallAtWaitEnd;

protected:
    int overflow(int c) override {
        if (c == '\n') {
            if (line_.find("Waiting for 3.0 sec") != std::string::npos && !cpuAtWaitStart) {
                cpuAtWaitStart = cpuSeconds();
                wallAtWaitStart = Clock::now();
            }
            if (line_.find("Attempting to communicate") != std::string::npos && !cpuAtWaitEnd) {
                cpuAtWaitEnd = cpuSeconds();
                wallAtWaitEnd = Clock::now();
            }
            line_.clear();
        } else if (c != EOF) {
            line_ += static_cast<char>(c);
        }
        return c;
    }

private:
    std::string line_;
};

// tavrix-sensor-sim with line timing, serving at the example's port and power control.
class Simulator {
public:
    explicit Simulator(const fs::path& folder) {
        const std::string program = platform::executableDirectory() + "/tavrix-sensor-sim";
        const std::string link = (folder / "sensor-port").string(), control = (folder / "sensor.control").string();
        std::vector<std::string> args{program, "--line-timing", "--quiet", "--link", link, "--control", control};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The first line, the terminal's path, comes once the sensor serves.
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') path_ += c;
        ::close(out[0]);
    }
    ~Simulator() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    const std::string& path() const { return path_; }

private:
    pid_t pid_ = -1;
    std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    char pattern[] = "/tmp/tavrix-host-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    const fs::path folder = pattern;
    fs::copy_file(fs::path(TAVRIX_EXAMPLE_METHOD), folder / "final-test.method");

    const double floor = kPowerOffWait + kResultSettle + kPace + kLineTime;
    std::printf("floor: %.3f s = %.1f s power-off wait + %.1f s after device results + %.2f s pace + %.3f s line (%d bytes)\n",
                floor, kPowerOffWait, kResultSettle, kPace, kLineTime, kLineBytes);
    int status = 0;
    for (int run = 1; run <= runs && status == 0; ++run) {
        Simulator sensor(folder);
        if (sensor.path().empty()) {
            std::fprintf(stderr, "host_run_figures: the simulated sensor did not start\n");
            return 1;
        }
        WaitWatch watch;
        std::ostream err(&watch);
        std::ostringstream out;
        host::RunOptions options;
        options.methodPath = (folder / "final-test.method").string();
        const auto started = Clock::now();
        status = host::runMethod(options, out, err);
        const double wall = std::chrono::duration<double>(Clock::now() - started).count();
        if (status != 0) {
            std::fprintf(stderr, "host_run_figures: the run failed (exit %d):\n%s", status, out.str().c_str());
            break;
        }
        std::printf("run %d: %.3f s (%.3f s above the floor)", run, wall, wall - floor);
        if (watch.cpuAtWaitStart && watch.cpuAtWaitEnd) {
            const double waited = std::chrono::duration<double>(*watch.wallAtWaitEnd - *watch.wallAtWaitStart).count();
            const double cpu = *watch.cpuAtWaitEnd - *watch.cpuAtWaitStart;
            std::printf("; power-off wait %.3f s, CPU %.1f ms (%.2f %%)", waited, cpu * 1e3, 100.0 * cpu / waited);
        }
        std::printf("\n");
    }
    fs::remove_all(folder);
    return status;
}
