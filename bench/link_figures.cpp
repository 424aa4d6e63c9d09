// Prints the figures of the sensor link, each as min / median / max over its
// rounds with its floor and goal: how close exchanges come to the line's own
// time, how many exchanges the software can make a second, how long a read
// of a silent sensor takes to fail, and what an idle
// open device costs in CPU time. Usage: link_figures [idle-seconds]
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "figure_rounds.h"

#include "platform/event.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/request_runner.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "simulator/in_process_line.h"
#include "simulator/pty_sensor_server.h"

namespace {
using Clock = std::chrono::steady_clock;

// Converts a steady_clock duration to fractional seconds, so a span of 1500 ms gives 1.5.
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Adds the user and system CPU time of the whole process (RUSAGE_SELF covers every thread, the
// device's worker included), in seconds.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // The microsecond parts are added before scaling, so 1 s + 200000 us user and 0 s + 300000 us
    // system gives 1.5.
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// A device asked through its request runner, as every caller asks it.
struct Session {
    Session() { device.init(""); }
    // Counts 1 when the request's result reports ok and 0 otherwise, so callers compare with 1 or
    // 0.
    long run(const sensorlink::DeviceRequest& request) { return requester.run(request).ok() ? 1 : 0; }
    long read(uint8_t field) { return run(sensorlink::DeviceRequest::read(field)); }

    TavrixAnalogSerialDevice device;
    // Declared after device so the device exists when requestRunner() is called; members are
    // destroyed in reverse, the requester first.
    sensorlink::BlockingRequester requester{device.requestRunner()};
};

// Rounds per timed figure; the idle-cost figure uses its own five.
constexpr int kRounds = 7;

void exchangeOverhead() {
    auto model = std::make_shared<simulator::SensorModel>();
    simulator::PtyServerOptions options;
    // Line timing is on here, unlike the in-process ports below, because this figure divides the
    // measured time by the line's own time.
    options.lineTiming = true;
    simulator::PtySensorServer server(model, options);
    if (server.start() != 0) {
        std::printf("exchange overhead: cannot start the simulator on a pseudo-terminal\n");
        return;
    }
    Session s;
    // The figure is skipped with a message if the port does not open or bringing the sensor online
    // does not succeed.
    if (!s.device.openPort(server.slavePath(), 4800, 0) || s.run(sensorlink::DeviceRequest::bringOnline(1)) != 1) {
        std::printf("exchange overhead: the simulated sensor did not come online\n");
        return;
    }
    const auto& fields = sensorlink::backupFieldSet();
    // Nine bytes per field exchange, ten bits a byte, at 4800 bits a second: for 10 fields, 10 * 9
    // * 10 / 4800 = 0.1875 s.
    const double lineTime = fields.size() * 9 * 10 / 4800.0;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        for (uint8_t f : fields)
            if (s.read(f) != 1) std::printf("  read of %02X failed\n", f);
        // A ratio of 1.0 means the reads took exactly the line time; the floor is 1.0 and the goal
        // 1.02 or lower.
        ratios.push_back(seconds(Clock::now() - start) / lineTime);
    }
    // to_string prints six decimals, so substr(0, 5) turns 187.500000 into 187.5.
    std::printf("%s\n", figures::figureLine("exchange overhead: " + std::to_string(fields.size()) +
                                                " Gets over a pseudo-terminal at 4800 baud / their line time (" +
                                                std::to_string(lineTime * 1e3).substr(0, 5) + " ms)",
                                            figures::spreadOf(ratios), ratios.size(), "%.3f", "x", 1.0,
                                            {1.02, figures::Better::Lower})
                            .c_str());
    s.device.closePort();
}

// Measures software throughput: 20000 reads of one field per round on in-process port 5, rate =
// count / elapsed seconds.
void softwareCost() {
    auto model = std::make_shared<simulator::SensorModel>();
    simulator::registerSimulatedPort(5, model);
    Session s;
    s.device.openPort("COM5", 4800, 0);
    s.run(sensorlink::DeviceRequest::bringOnline(1));
    const int count = 20000;
    std::vector<double> rates;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) s.read(0x1A);
        rates.push_back(count / seconds(Clock::now() - start));
    }
    std::printf("%s\n", figures::figureLine("software cost: Gets/s through request runner, device and worker on an "
                                            "untimed in-process line (" + std::to_string(count) + " a round)",
                                            figures::spreadOf(rates), rates.size(), "%.0f", "/s", std::nan(""),
                                            {20000, figures::Better::Higher, figures::Judged::InEveryRound})
                            .c_str());
    s.device.closePort();
    // Each figure registers its own port number (5, 7, 6) and unregisters it after closing, so the
    // figures do not share a port.
    platform::unregisterInProcessPort(5);
}

// How long a read of a silent sensor takes to fail: its reply time, and no
// wait for a late reply when no request follows. Between rounds a quiet
// check takes the reply the failed read still owed, as the next command's
// first request would.
void timeToFail() {
    auto model = std::make_shared<simulator::SensorModel>();
    simulator::registerSimulatedPort(7, model, true);
    Session s;
    s.device.openPort("COM7", 4800, 0);
    s.run(sensorlink::DeviceRequest::bringOnline(1));
    simulator::FaultSettings silent;
    silent.silent = true;
    // Silence is set only after bringing online, so only the timed reads go unanswered.
    model->setFaults(silent);
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        // Run before the timer starts, so its wait is not part of the round's time.
        s.run(sensorlink::DeviceRequest::confirmInStep());
        const auto start = Clock::now();
        // Expected to count 0; a count of 1 means a reply came through.
        if (s.read(0x1A) != 0) std::printf("  the silent sensor answered\n");
        // Kept in milliseconds to match the 250 ms floor and the 1000 ms goal checked in every
        // round.
        times.push_back(seconds(Clock::now() - start) * 1e3);
    }
    std::printf("%s\n", figures::figureLine("time to fail: one Get of a silent sensor through the request runner, "
                                            "4800-baud in-process line (floor: the 250 ms reply time)",
                                            figures::spreadOf(times), times.size(), "%.0f", "ms", 250.0,
                                            {1000, figures::Better::Lower, figures::Judged::InEveryRound})
                            .c_str());
    s.device.closePort();
    platform::unregisterInProcessPort(7);
}

// The device is opened but never brought online or asked anything, so the measured CPU is what an
// open idle device costs.
void idleCost(int idleSeconds) {
    auto model = std::make_shared<simulator::SensorModel>();
    simulator::registerSimulatedPort(6, model);
    Session s;
    s.device.openPort("COM6", 4800, 0);
    std::vector<double> shares;
    for (int round = 0; round < 5; ++round) {
        const double cpuBefore = cpuSeconds();
        const auto start = Clock::now();
        // Waits on an event nothing sets, so the call returns at its timeout; integer arithmetic
        // gives 7 s -> 1400 ms a round.
        platform::Event(false).wait(idleSeconds * 1000 / 5);
        // CPU seconds over wall seconds times 100: 0.002 s of CPU over 2 s is 0.1 % of one core.
        shares.push_back((cpuSeconds() - cpuBefore) / seconds(Clock::now() - start) * 100);
    }
    std::printf("%s\n", figures::figureLine("idle cost: CPU of an open idle device, % of one core (" +
                                                std::to_string(idleSeconds / 5.0).substr(0, 4) + " s a round)",
                                            figures::spreadOf(shares), shares.size(), "%.4f", "%", 0.0,
                                            {0.1, figures::Better::Lower, figures::Judged::InEveryRound})
                            .c_str());
    s.device.closePort();
    platform::unregisterInProcessPort(6);
}
}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number; a value that is not positive falls back to 10 at
    // the idleCost call.
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
    // The figures run one after another, each opening and closing its own device.
    exchangeOverhead();
    softwareCost();
    timeToFail();
    idleCost(idleSeconds > 0 ? idleSeconds : 10);
}
