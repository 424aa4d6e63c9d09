// Prints the figures of the long transfers against the simulated sensor on a
// pseudo-terminal with 4800-baud timing (10 bits a byte, 480 bytes/s), each
// as min / median / max over 5 rounds:
//  - firmware: bytes/s of a download through the device, divided by what the
//    line allows once the one acknowledgement byte per frame is paid for:
//    480 * (L+2)/(L+3) for frames of L bytes after their length
//    (goal >= 0.98 at the median);
//  - backup: the time of a backup of the 27 fields, divided by its floor of
//    27 x (100 ms pause after each result + the line time of the 3 request
//    and 6 reply bytes) (goal <= 1.02 at the median).
// Usage: transfer_figures [image-KiB]   (default 8; 8 KiB take about 18 s a round)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "figure_rounds.h"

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

constexpr int kRounds = 5;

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
    if (file.empty()) {
        std::printf("firmware: cannot write the image file\n");
        return;
    }
    const double limit = bench::firmwareLineLimit();
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        LinedSensor sensor;
        if (!sensor.open()) {
            std::printf("firmware: cannot set up the simulated sensor\n");
            break;
        }
        sensor.bringOnlineAndRelease();
        sensor.tellModel(sensorlink::setRequest(sensorlink::field::kEnterBootloader,
                                                static_cast<int32_t>(sensorlink::kSecurityReleaseCode)));
        const auto start = Clock::now();
        const long result = sensor.run(sensorlink::DeviceRequest::downloadFirmware(file));
        const double elapsed = seconds(Clock::now() - start);
        const std::size_t bytes = sensor.device.firmwareBurner().bytesWritten();
        const double rate = static_cast<double>(bytes) / elapsed;
        const double ideal = static_cast<double>(bytes) / limit;
        std::printf("  firmware round %d: %zu bytes %s in %.2f s, %.1f bytes/s, %.2f ms per frame beyond the line time\n",
                    round + 1, bytes, result == 1 ? "accepted" : "FAILED", elapsed, rate,
                    (elapsed - ideal) / static_cast<double>(frames) * 1e3);
        if (result != 1) break;
        ratios.push_back(rate / limit);
    }
    std::filesystem::remove(file);
    std::printf("%s\n", figures::figureLine("firmware: " + std::to_string(kib) + " KiB in " + std::to_string(frames) +
                                                " frames of " + std::to_string(kFramePayload) +
                                                "+2 bytes over a pseudo-terminal at 4800 baud, rate / line limit (" +
                                                std::to_string(limit).substr(0, 5) + " bytes/s)",
                                            figures::spreadOf(ratios), ratios.size(), "%.3f", "x", 1.0,
                                            {0.98, figures::Better::Higher})
                            .c_str());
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
    std::vector<double> ratios;
    int failures = 0;
    for (int round = 0; round < kRounds; ++round) {
        TavrixAnalogBackupRestore engine(&sensor.device);
        // Set by the engine's last notification, on its thread.
        platform::Event ended(true);
        engine.setObserver([&ended](const sensorlink::TransferProgress& told) {
            if (told.finished) ended.set();
        });
        const auto start = Clock::now();
        if (engine.execute(TavrixAnalogBackupRestore::kBackup, file) != 0) {
            ++failures;
            continue;
        }
        ended.wait();
        if (engine.getLastError() != 0) {
            ++failures;
            continue;
        }
        ratios.push_back(seconds(Clock::now() - start) / floor);
    }
    std::filesystem::remove(file);
    std::printf("%s%s\n",
                figures::figureLine("backup: " + std::to_string(fields) +
                                        " fields over a pseudo-terminal at 4800 baud / their floor (" +
                                        std::to_string(floor * 1e3).substr(0, 6) + " ms: 100 ms + 9 bytes of line time each)",
                                    figures::spreadOf(ratios), ratios.size(), "%.3f", "x", 1.0,
                                    {1.02, figures::Better::Lower})
                    .c_str(),
                failures ? "; RUNS FAILED" : "");
}

}  // namespace

int main(int argc, char** argv) {
    const long kib = argc > 1 ? std::atol(argv[1]) : 8;
    if (kib < 1 || kib > 256) {
        std::fprintf(stderr, "usage: transfer_figures [image-KiB]   (1 to 256, default 8)\n");
        return 2;
    }
    backupTime();
    firmwareThroughput(static_cast<std::size_t>(kib));
}
