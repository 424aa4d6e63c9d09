// The device's predefined commands and the magnet reading.
#include "sensorlink/length_unit.h"
#include "sensorlink/tavrix_analog_serial_device.h"

namespace {
struct PdcRow {
    const char* internalName;
    const char* displayName;
    const char* command;
};
// Each row is registered under its internal name; executePDC compares that name.
constexpr PdcRow kPdcs[] = {
    {"StartDataStream", "Start Data Stream", "StartDataStream"},
    {"StopDataStream", "Stop Data Stream", "StopDataStream"},
    {"ReadMagnetPositionNow", "Read Magnet Position Now", "ReadMagnetPositionNow"},
};
// 400 inches in millimetres; plausible magnet readings lie below this.
constexpr double kLongestRodMm = 400.0 * sensorlink::kMillimetresPerInch;
}  // namespace

void TavrixAnalogSerialDevice::createPDCs() {
    for (const auto& row : kPdcs) {
        auto pdc = std::make_unique<PredefinedCommand>();
        pdc->internalName(row.internalName);
        pdc->displayName(row.displayName);
        pdc->command(row.command);
        setPDC(row.internalName, std::move(pdc));
    }
}

// Always returns 1, and a command it does not know does nothing.
int TavrixAnalogSerialDevice::executePDC(const std::string& command, void*) {
    if (command == "StartDataStream") {
        dataStreamOn = 1;
    } else if (command == "StopDataStream") {
        dataStreamOn = 0;
        // Stopping also clears both positions, so getData returns 0 until new readings arrive.
        magnetPos1 = 0.0;
        magnetPos2 = 0.0;
    } else if (command == "ReadMagnetPositionNow") {
        // The first reading after a pause may be stale: discard it, then
        // average three plausible readings of magnet 1.
        waitForDataRead();
        pause(10);
        double sum = 0;
        int count = 0;
        for (int i = 0; i < 3; ++i) {
            waitForDataRead();
            const double position = magnetPos1;
            // Readings outside (0, longest rod) are dropped: 100, 0 and 102 average to 101, and
            // with none left the position is 0.
            if (position > 0 && position < kLongestRodMm) {
                sum += position;
                ++count;
            }
            pause(10);
        }
        magnetPos1 = count > 0 ? sum / count : 0.0;
    }
    return 1;
}

double TavrixAnalogSerialDevice::getData(long) {
    // While streaming, a magnet read is requested without waiting, and the last position is
    // returned.
    if (dataStreamOn) {
        std::lock_guard lock(stateMutex_);
        state_.magnetReadWanted = true;
        stateChanged_.notify_all();
    }
    return magnetPos1;
}

bool TavrixAnalogSerialDevice::waitForDataRead() {
    constexpr auto kLongestCycle = std::chrono::milliseconds(sensorlink::kLongestMagnetCycleMs);
    // Waits at most one longest magnet cycle for the completed-cycle count to move.
    std::unique_lock lock(stateMutex_);
    // Without a worker nobody would ever answer.
    if (!state_.workerRunning || state_.stopWanted) return false;
    const uint64_t seen = state_.magnetCyclesDone;
    state_.magnetReadWanted = true;
    stateChanged_.notify_all();
    return stateChanged_.wait_for(lock, kLongestCycle, [&] {
        return state_.magnetCyclesDone != seen || !state_.workerRunning;
    }) && state_.magnetCyclesDone != seen;
}
