#pragma once
// Programs run by the end-to-end tests: one run to its end with its output
// captured, or a server left running in the background until the test ends.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

struct RunResult {
    int exitCode = -1;  // -1 when the program did not exit normally (killed at the time limit)
    std::string out;
    std::string err;
};

// Called with the program's standard error so far whenever more of it has
// arrived; returns a signal to send the program now, or 0 (a watcher that
// signals once keeps count itself), or kHangUp.
using ErrorWatcher = std::function<int(const std::string& errorOutput)>;

// What a watcher returns to hang the program up as a closed terminal or a
// dropped remote session does: the reading ends of its standard output and
// error are closed (its writes there fail from then on), then it gets
// SIGHUP. Nothing more of its output is captured.
constexpr int kHangUp = -1;

// Runs a program to its end. The environment is the test's own without
// TAVRIX_PORT, plus `extraEnvironment`. A program still running after
// `timeLimitMs` is killed (a hung program fails the test, it does not hang it).
// Its standard input is /dev/null, or with `terminalInput` a pseudo-terminal
// on which that text has been typed (an operator's answers, typed ahead).
RunResult runProgram(const std::string& path, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& extraEnvironment = {}, int timeLimitMs = 60000,
                     const ErrorWatcher& watcher = {}, const std::optional<std::string>& terminalInput = std::nullopt);

// A program that runs until the object goes: stopped with SIGTERM, killed
// if it does not end within a second.
class BackgroundProgram {
public:
    BackgroundProgram(const std::string& path, const std::vector<std::string>& args);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    // The next line of the program's standard output, without its line end;
    // empty when none comes within the time limit or the program ended.
    std::string readLine(int timeLimitMs);

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    std::string pending_;
};

}  // namespace e2e
