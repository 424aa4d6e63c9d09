#pragma once
// A serial line that leads straight to a SensorModel in the same process:
// exact bytes on the wire, RTS seen, the line's timeouts honoured in real
// time. With line timing on, every byte takes its 4800-baud time both ways.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/serial_line.h"
#include "simulator/sensor_model.h"

namespace simulator {

class InProcessLine : public platform::SerialLine {
public:
    explicit InProcessLine(std::shared_ptr<SensorModel> model, bool lineTiming = false);
    ~InProcessLine() override;

    int applySettings(const platform::LineSettings& settings) override;
    int setBufferSizes(std::size_t receive, std::size_t transmit) override;
    int setTimeouts(const platform::CommTimeouts& timeouts) override;
    int purge() override;
    int setRts(bool high) override;
    int write(const uint8_t* data, std::size_t n, std::size_t& written) override;
    int read(uint8_t* buffer, std::size_t n, std::size_t& received) override;
    void cancel() override;
    std::string devicePath() const override;
    double byteTimeMs() const override;

    // What the test can watch and change.
    struct Wire;  // shared between the line and its controller
    // A wire record for lines that are opened one after the other on the
    // same port; `name` is what devicePath() reports.
    static std::shared_ptr<Wire> makeWire(std::string name);
    InProcessLine(std::shared_ptr<SensorModel> model, std::shared_ptr<Wire> wire, bool lineTiming);

    class Controller {
    public:
        // The line disappears: writes, purges, RTS and reads fail with EIO,
        // and a read that waits wakes up.
        void disconnect();
        void reconnect();
        // Every buffer written by the PC, one entry per write.
        std::vector<std::vector<uint8_t>> writes() const;
        void clearWrites();
        platform::CommTimeouts timeouts() const;  // last timeouts set
        int purges() const;
        bool connected() const;
        // Waits until a read on the line is blocked waiting for bytes (or
        // timeoutMs passes); lets a test act on a worker that waits.
        bool waitForBlockedRead(int timeoutMs) const;
        std::shared_ptr<Wire> wire;
    };
    Controller controller() const;

private:
    struct Incoming;  // bytes on their way to the PC; guarded by the wire's mutex
    std::shared_ptr<SensorModel> model_;
    std::shared_ptr<Wire> wire_;
    std::unique_ptr<Incoming> incoming_;
    const bool lineTiming_;
};

// Registers COMn to open a fresh InProcessLine on `model` (and returns a
// controller of the lines it opens, which share one wire record). While the
// controller has the line disconnected, opening the port fails with ENOENT.
InProcessLine::Controller registerSimulatedPort(unsigned comNumber, std::shared_ptr<SensorModel> model,
                                                bool lineTiming = false);

}  // namespace simulator
