// Prints the figures of the sensor link: how close exchanges come to the
// line's own time, what one exchange costs in software, and what an idle
// open device costs in CPU time. Usage: link_figures [idle-seconds]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/event.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/request_runner.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "simulator/in_process_line.h"
#include "simulator/pty_sensor_server.h"

namespace {
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// A device asked through its request runner, as every caller asks it.
struct Session {
    Session() { device.init(""); }
    long run(const sensorlink::DeviceRequest& request) { return requester.run(request).ok() ? 1 : 0; }
    long read(uint8_t field) { return run(sensorlink::DeviceRequest::read(field)); }

    TavrixAnalogSerialDevice device;
    sensorlink::BlockingRequester requester{device.requestRunner()};
};

void exchangeOverhead() {
    auto model = std::make_shared<simulator::SensorModel>();
    simulator::PtyServerOptions options;
    options.lineTiming = true;
    simulator::PtySensorServer server(model, options);
    if (server.start() != 0) {
        std::printf("exchange overhead: cannot start the simulator on a pseudo-terminal\n");
        return;
    }
    Session s;
    if (!s.device.openPort(server.slavePath(), 4800, 0) || s.run(sensorlink::DeviceRequest::bringOnline(1)) != 1) {
        std::printf("exchange overhead: the simulated sensor did not come online\n");
        return;
    }
    const auto& fields = sensorlink::backupFieldSet();
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        for (uint8_t f : fields)
            if (s.read(f) != 1) std::printf("  read of %02X failed\n", f);
        best = std::min(best, seconds(Clock::now() - start));
    }
    const double lineTime = fields.size() * 9 * 10 / 4800.0;
    std::printf("exchange overhead: %zu Gets over a pseudo-terminal at 4800 baud: best of 5 %.1f ms, line time %.1f ms,"
                " ratio %.3f (target <= 1.05)\n",
                fields.size(), best * 1e3, lineTime * 1e3, best / lineTime);
    s.device.closePort();
}

void softwareCost() {
    auto model = std::make_shared<simulator::SensorModel>();
    simulator::registerSimulatedPort(5, model);
    Session s;
    s.device.openPort("COM5", 4800, 0);
    s.run(sensorlink::DeviceRequest::bringOnline(1));
    const int count = 20000;
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) s.read(0x1A);
    const double elapsed = seconds(Clock::now() - start);
    std::printf("software cost: %d Gets through request runner, device and worker on an untimed in-process line: "
                "%.0f exchanges/s, %.1f us each (target >= 2000/s)\n",
                count, count / elapsed, elapsed / count * 1e6);
    s.device.closePort();
    platform::unregisterInProcessPort(5);
}

void idleCost(int idleSeconds) {
    auto model = std::make_shared<simulator::SensorModel>();
    simulator::registerSimulatedPort(6, model);
    Session s;
    s.device.openPort("COM6", 4800, 0);
    const double cpuBefore = cpuSeconds();
    const auto start = Clock::now();
    platform::Event(false).wait(idleSeconds * 1000);
    const double wall = seconds(Clock::now() - start);
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("idle cost: open idle device over %.1f s: %.3f ms CPU, %.4f %% of one core (target < 0.1 %%)\n", wall,
                cpu * 1e3, cpu / wall * 100);
    s.device.closePort();
    platform::unregisterInProcessPort(6);
}
}  // namespace

int main(int argc, char** argv) {
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
    exchangeOverhead();
    softwareCost();
    idleCost(idleSeconds > 0 ? idleSeconds : 10);
}
