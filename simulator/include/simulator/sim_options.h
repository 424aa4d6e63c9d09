#pragma once
// The command line of tavrix-sensor-sim.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/sensor_model.h"

namespace simulator {

struct SimOptions {
    std::string fieldsFile;               // --fields: "%02X:%08X" lines loaded as stored values
    FaultSettings faults;                 // --silent, --refuse, --malformed, --short, --delay, ...
    bool lineTiming = false;              // --line-timing
    int goneAfterRequests = 0;            // --gone-after; 0: never
    std::string linkPath;                 // --link
    std::string controlPath;              // --control: the power control socket
    std::optional<int> readyFd;           // --ready-fd: told once the link and the control socket exist
    std::string imageOutPath;             // --image-out: the bootloader's image, written at exit
    int bootloaderQuietMs = 2000;         // --bootloader-quiet; 0: the bootloader never ends by itself
    std::optional<int32_t> magnet1Um;     // --magnet1, given in mm
    std::optional<int32_t> magnet2Um;     // --magnet2, given in mm
    bool quiet = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

struct SimOptionsResult {
    SimOptions options;
    std::string error;  // names the offending option; empty when the line is good
};

// `args` are the arguments after the program name. Options take their value
// as the next argument or after '=' ("--delay 300", "--delay=300").
SimOptionsResult parseSimOptions(const std::vector<std::string>& args);

// A field number in hexadecimal, "1A" or "0x1A"; nothing for anything else.
std::optional<uint8_t> parseFieldNumber(const std::string& text);

std::string simUsage();

}  // namespace simulator
