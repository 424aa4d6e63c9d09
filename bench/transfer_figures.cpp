// Prints the figures of the long transfers against the simulated sensor on a
// pseudo-terminal with 4800-baud timing (10 bits a byte, 480 bytes/s):
//  - firmware: bytes/s of a download through the device, divided by what the
//    line allows once the one acknowledgement byte per frame is paid for:
//    480 * (L+2)/(L+3) for frames of L bytes after their length
//    (target >= 0.95);
//  - backup: the time of a backup of the 27 fields, divided by its floor of
//    27 x (100 ms pause after each result + the line time of the 3 request
//    and 6 reply bytes) (target <= 1.05).
// Usage: transfer_figures [image-KiB]   (default 32; 32 KiB take about 70 s)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/event.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/tavrix_analog_backup_restore.h"
#include "sensorlink/tavrix_analog_serial_device.h"
#include "sensorlink/wire_protocol.h"
#include "transfer_bench.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::kFramePayload;
using bench::kLineBytesPerSecond;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A sensor served on a pseudo-terminal with line timing, and the device of
// the test-framework host (inQTX__ = 1: no power cycles) open on it.
class LinedSensor {
public:
    LinedSensor() {
        TavrixAnalogSerialDevice::inQTX__ = 1;
        device.init("");
    }
    ~LinedSensor() { device.closePort(); }

    bool open() { return sensor_.start() && device.openPort(sensor_.slavePath(), 4800, 0) == 1; }
    // Sends the frames straight to the model, as if they came over the line.
    void tellModel(const std::array<uint8_t, 7>& frame) { sensor_.model->receive(frame.data(), frame.size()); }
    void bringOnlineAndRelease() {
        tellModel(sensorlink::programmingModeRequest());
        tellModel(sensorlink::setRequest(sensorlink::field::kSecurityRelease,
                                         static_cast<int32_t>(sensorlink::kSecurityReleaseCode)));
    }
    // Asks through the device's request runner and waits for the result.
    long run(const sensorlink::DeviceRequest& request) { return requester_.run(request).ok() ? 1 : 0; }

    TavrixAnalogSerialDevice device;

private:
    bench::LinedPtySensor sensor_;
    sensorlink::BlockingRequester requester_{device.requestRunner()};
};

void firmwareThroughput(std::size_t kib) {
    const std::size_t frames = kib * 1024 / kFramePayload;
    const std::string file = bench::writeFirmwareFile(frames);
    LinedSensor sensor;
    if (file.empty() || !sensor.open()) {
        std::printf("firmware: cannot set up the simulated sensor or the image file\n");
        return;
    }
    sensor.bringOnlineAndRelease();
    sensor.tellModel(sensorlink::setRequest(sensorlink::field::kEnterBootloader,
                                            static_cast<int32_t>(sensorlink::kSecurityReleaseCode)));
    const auto start = Clock::now();
    const long result = sensor.run(sensorlink::DeviceRequest::downloadFirmware(file));
    const double elapsed = seconds(Clock::now() - start);
    std::filesystem::remove(file);

    const std::size_t bytes = sensor.device.firmwareBurner().bytesWritten();
    const double limit = bench::firmwareLineLimit();
    const double rate = static_cast<double>(bytes) / elapsed;
    const double ideal = static_cast<double>(bytes) / limit;
    std::printf("firmware: %zu KiB in %zu frames of %zu+2 bytes (%zu bytes) at 4800 baud over a pseudo-terminal: %s, "
                "%.2f s, %.1f bytes/s; line limit %.1f bytes/s; ratio %.3f (target >= 0.95); "
                "%.2f ms per frame beyond the line time\n",
                kib, frames, kFramePayload, bytes, result == 1 ? "accepted" : "FAILED", elapsed, rate, limit,
                rate / limit, (elapsed - ideal) / static_cast<double>(frames) * 1e3);
}

void backupTime() {
    LinedSensor sensor;
    if (!sensor.open()) {
        std::printf("backup: cannot set up the simulated sensor\n");
        return;
    }
    sensor.bringOnlineAndRelease();
    const std::string file = (std::filesystem::temp_directory_path() / "transfer-figures-backup.bak").string();
    const std::size_t fields = sensorlink::backupFieldSet().size();
    const double floor = static_cast<double>(fields) * (0.100 + 9 / kLineBytesPerSecond);
    double best = 1e9;
    int failures = 0;
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        TavrixAnalogBackupRestore engine(&sensor.device);
        platform::Event pause(false);
        const auto start = Clock::now();
        if (engine.execute(TavrixAnalogBackupRestore::kBackup, file) != 0) {
            ++failures;
            continue;
        }
        // The engine has no end event: looked at every millisecond, which
        // adds at most that to a time of seconds.
        while (!engine.isFinished()) pause.wait(1);
        best = std::min(best, seconds(Clock::now() - start));
        if (engine.getLastError() != 0) ++failures;
    }
    std::filesystem::remove(file);
    std::printf("backup: %zu fields at 4800 baud over a pseudo-terminal, best of %d: %.1f ms; floor %.1f ms "
                "(%zu x (100 ms + 9 bytes of line time)); ratio %.3f (target <= 1.05)%s\n",
                fields, kRounds, best * 1e3, floor * 1e3, fields, best / floor, failures ? "; RUNS FAILED" : "");
}

}  // namespace

int main(int argc, char** argv) {
    const long kib = argc > 1 ? std::atol(argv[1]) : 32;
    if (kib < 1 || kib > 256) {
        std::fprintf(stderr, "usage: transfer_figures [image-KiB]   (1 to 256, default 32)\n");
        return 2;
    }
    backupTime();
    firmwareThroughput(static_cast<std::size_t>(kib));
}
