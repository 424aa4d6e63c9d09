#pragma once
// What the tavrix-host figures share: the simulated sensor with line timing
// serving in a scratch folder, the runner's standard error watched for the
// power-off wait, and the process's CPU clock.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <streambuf>
#include <string>

namespace hostbench {

using Clock = std::chrono::steady_clock;

// User and system CPU time of this process so far.
double cpuSeconds();

// The time a byte takes on the simulated 4800 baud line (10 bits a byte).
inline constexpr double kSecondsPerByte = 10 / 4800.0;
// Bytes of one exchange: a Set (7 out, 2 back), a Get (3 out, 6 back).
inline constexpr int kSetBytes = 7 + 2;
inline constexpr int kGetBytes = 3 + 6;

// The floor of the final-test example: the 3.0 s power-off wait; 100 ms on
// the device's thread after each of the communication segments' three
// results (write, read-back, read); and the line time of the five
// exchanges: programming mode and security release (Set), the write (Set),
// the read-back and the read (Get).
inline constexpr double kFinalTestPowerOffWait = 3.0;
inline constexpr double kFinalTestResultSettle = 3 * 0.100;
inline constexpr int kFinalTestLineBytes = 3 * kSetBytes + 2 * kGetBytes;
inline constexpr double kFinalTestLineTime = kFinalTestLineBytes * kSecondsPerByte;
inline constexpr double kFinalTestFloor = kFinalTestPowerOffWait + kFinalTestResultSettle + kFinalTestLineTime;

// Standard error of the runner: status texts arrive here line by line, and
// the CPU clock is read when the bring-online segment's power-off wait begins
// and ends.
class WaitWatch : public std::streambuf {
public:
    std::optional<double> cpuAtWaitStart, cpuAtWaitEnd;
    std::optional<Clock::time_point> wallAtWaitStart, wallAtWaitEnd;

protected:
    int overflow(int c) override;

private:
    std::string line_;
};

// tavrix-sensor-sim with line timing, serving at `folder`/sensor-port with
// its power control at `folder`/sensor.control, until destroyed.
class Simulator {
public:
    explicit Simulator(const std::filesystem::path& folder);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;
    // The terminal's path; empty when the simulator did not start.
    const std::string& path() const { return path_; }

private:
    pid_t pid_ = -1;
    std::string path_;
};

// A scratch folder under /tmp, removed with everything in it when destroyed.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace hostbench
