/*
 * Supplies what a timed host run needs around it: a scratch folder, a child simulator process
 * whose first output line names its terminal, a stream buffer that stamps CPU and wall time at two
 * status lines, and the process CPU clock. The figures program makes the folder once and a
 * Simulator in it for each run.
 */
#include "host_run_bench.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/registry.h"

extern char** environ;

namespace hostbench {

namespace fs = std::filesystem;

// Seconds and microseconds of user and system time are summed separately, and the microseconds are
// then scaled by 1e-6.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// With no buffer set, every character arrives here. A line is checked when its newline comes, so
// the stamps are taken at the end of the line. Only the first matching line sets each pair.
int WaitWatch::overflow(int c) {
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

Simulator::Simulator(const fs::path& folder) {
    const std::string program = platform::executableDirectory() + "/tavrix-sensor-sim";
    const std::string link = (folder / "sensor-port").string(), control = (folder / "sensor.control").string();
    std::vector<std::string> args{program, "--line-timing", "--quiet", "--link", link, "--control", control};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    // If the pipe cannot be made, the constructor returns with an empty path, which callers read
    // as a failed start.
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // A failed spawn leaves pid_ at -1, so the destructor sends no signal.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    // Once the parent's write end is closed, the read loop blocks until the child writes its first
    // line. It ends with an empty path at end of file if the child never wrote one.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The first line, the terminal's path, comes once the sensor serves.
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') path_ += c;
    ::close(out[0]);
}

Simulator::~Simulator() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

ScratchFolder::ScratchFolder() {
    char pattern[] = "/tmp/tavrix-host-bench-XXXXXX";
    // mkdtemp replaces the six X's in place. Failure ends the process with status 1.
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // Removal errors are collected in ignored rather than thrown.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace hostbench
