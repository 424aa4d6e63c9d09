#pragma once
// What the end-to-end tests share: the tavrix program, the simulated sensor
// program serving on a pseudo-terminal, a scratch folder and text helpers.
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"

namespace e2e {

inline RunResult tavrix(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                        const ErrorWatcher& watcher = {}) {
    return runProgram(TAVRIX_TOOL, args, env, 60000, watcher);
}

// tavrix-sensor-sim with the given options, serving until the object goes.
class SimulatedSensor {
public:
    explicit SimulatedSensor(std::vector<std::string> options) : program_(TAVRIX_SENSOR_SIM, withQuiet(options)) {
        path_ = program_.readLine(10000);
    }
    const std::string& path() const { return path_; }

private:
    static std::vector<std::string> withQuiet(std::vector<std::string> options) {
        options.push_back("--quiet");
        return options;
    }
    BackgroundProgram program_;
    std::string path_;
};

using TempDir = testsupport::TempDir;

// `head` followed by `tail`: a command's common arguments and those of one case.
inline std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

inline std::string readFile(const std::string& path) { return TempDir::read(path); }

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The fields of the Sets in a communications log, in order, as the log shows
// them (every byte after the first inverted: field 0x19 reads E6).
inline std::vector<std::string> setsInLog(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream lines(log);
    const std::string set = "TX: [Set][";
    for (std::string line; std::getline(lines, line);)
        if (const auto at = line.find(set); at != std::string::npos) out.push_back(line.substr(at + set.size(), 2));
    return out;
}

inline std::string describe(const RunResult& r) {
    return "exit " + std::to_string(r.exitCode) + "\nstdout:\n" + r.out + "stderr:\n" + r.err;
}

}  // namespace e2e
