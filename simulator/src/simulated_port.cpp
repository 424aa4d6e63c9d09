// COMn leading to the in-process simulator.
#include <cerrno>
#include <string>

#include "in_process_wire.h"
#include "simulator/in_process_line.h"

namespace simulator {

InProcessLine::Controller registerSimulatedPort(unsigned comNumber, std::shared_ptr<SensorModel> model,
                                                bool lineTiming) {
    auto wire = InProcessLine::makeWire("COM" + std::to_string(comNumber) + " (in-process sensor)");
    platform::registerInProcessPort(
        comNumber, [wire, model, lineTiming](int& error) -> std::unique_ptr<platform::SerialLine> {
            {
                // A port that has gone cannot be opened until it comes back.
                std::lock_guard lock(wire->mutex);
                if (wire->disconnected) {
                    error = ENOENT;
                    return nullptr;
                }
            }
            error = 0;
            return std::make_unique<InProcessLine>(model, wire, lineTiming);
        });
    return InProcessLine::Controller{wire};
}

}  // namespace simulator
