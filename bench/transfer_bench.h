#pragma once
// What the transfer figures share: the line's byte rate with line timing,
// the firmware frames they send and the rate the line allows for them, an
// image file of such frames, and a simulated sensor served on a
// pseudo-terminal with line timing.
#include <cstddef>
#include <memory>
#include <string>

#include "simulator/pty_sensor_server.h"
#include "simulator/sensor_model.h"

namespace bench {

// 4800 baud with 10 bits a byte (start, 8 data, stop).
constexpr double kLineBytesPerSecond = 4800.0 / 10.0;
// Bytes after the length in each firmware frame: a flash page of 128 bytes
// is what a bootloader of a small controller commonly writes at a time.
constexpr std::size_t kFramePayload = 128;

// Bytes/s of image the line allows once the one acknowledgement byte per
// frame is paid for: kLineBytesPerSecond * (L+2)/(L+3) for frames of L bytes
// after their length.
double firmwareLineLimit();

// Writes a firmware file of `frames` frames of kFramePayload pseudo-random
// bytes each into the temporary folder; returns its path, empty on failure.
// The caller removes it.
std::string writeFirmwareFile(std::size_t frames);

// A simulated sensor served on a pseudo-terminal with 4800-baud timing, as
// tavrix-sensor-sim serves one: the bootloader starts at the enter-bootloader
// command, since no power cycle reaches it over a pseudo-terminal.
class LinedPtySensor {
public:
    LinedPtySensor();
    // Starts serving; false when no pseudo-terminal could be opened.
    bool start();
    // The terminal to open as the sensor's serial port.
    std::string slavePath() const { return server_.slavePath(); }

    const std::shared_ptr<simulator::SensorModel> model;

private:
    simulator::PtySensorServer server_;
};

}  // namespace bench
