/*
 * Supplies the transfer benchmarks with a firmware image file, the rate the line allows for it,
 * and a line-timed simulated sensor whose model is set up before its pseudo-terminal server
 * starts.
 */
#include "transfer_bench.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace bench {
namespace {

simulator::PtyServerOptions linedOptions() {
    simulator::PtyServerOptions o;
    o.lineTiming = true;
    return o;
}

}  // namespace

double firmwareLineLimit() {
    // Each frame is its payload plus two length bytes, plus one acknowledgement byte back: 480 *
    // 130 / 131 ≈ 476.3 bytes/s for 128-byte payloads.
    const double frameBytes = kFramePayload + 2;
    return kLineBytesPerSecond * frameBytes / (frameBytes + 1);
}

std::string writeFirmwareFile(std::size_t frames) {
    std::string path = (std::filesystem::temp_directory_path() / "transfer-figures-XXXXXX").string();
    // mkstemp fills in the XXXXXX in place, so the stream reopens a unique file.
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return {};
    ::close(fd);
    std::ofstream file(path);
    // A fixed seed gives identical images across rounds and runs.
    unsigned seed = 1;
    for (std::size_t f = 0; f < frames; ++f) {
        char length[8];
        // The length 128 is written as "00 80", then each payload byte as " XX" on the same line.
        std::snprintf(length, sizeof length, "%02X %02X", static_cast<unsigned>(kFramePayload >> 8),
                      static_cast<unsigned>(kFramePayload & 0xFF));
        file << length;
        for (std::size_t i = 0; i < kFramePayload; ++i) {
            seed = seed * 1103515245u + 12345u;
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", (seed >> 16) & 0xFF);
            file << hex;
        }
        file << "\n";
    }
    file.close();
    // A failed write leaves no partial file behind.
    if (!file) {
        std::filesystem::remove(path);
        return {};
    }
    return path;
}

LinedPtySensor::LinedPtySensor()
    : model(std::make_shared<simulator::SensorModel>()), server_(model, linedOptions()) {
    model->setRecordFrames(false);
    // Lets the enter-bootloader command start the bootloader without a power cycle.
    model->setBootloaderWithoutPowerCycle(true);
}

bool LinedPtySensor::start() { return server_.start() == 0; }

}  // namespace bench
