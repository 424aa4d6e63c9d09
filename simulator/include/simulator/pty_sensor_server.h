#pragma once
// Serves a SensorModel on a pseudo-terminal: a client opens the slave path
// like a serial port and talks to the sensor. Serving runs on a thread of
// its own that waits in poll() for the client's bytes, for the time of the
// next reply byte, for the end of the bootloader's quiet limit (the model's
// idle()) and for a stop request.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "simulator/sensor_model.h"

namespace simulator {

struct PtyServerOptions {
    // Every byte takes its 4800-baud time in both directions.
    bool lineTiming = false;
    // When above 0: after this many complete requests the line disappears.
    // Their replies are all sent first; the pseudo-terminal is closed when
    // the client next sends or closes the line (closing it earlier would
    // throw away replies the client has not read yet). From then on the
    // client's reads and writes fail with EIO, and serving ends.
    int goneAfterRequests = 0;
    // Receives one text line per frame received and per reply sent, and one
    // when a quiet bootloader restarts the sensor, on the serving thread.
    // Empty: nothing is logged.
    std::function<void(const std::string&)> log;
};

class PtySensorServer {
public:
    explicit PtySensorServer(std::shared_ptr<SensorModel> model, PtyServerOptions options = {});
    ~PtySensorServer();  // stops serving
    PtySensorServer(const PtySensorServer&) = delete;
    PtySensorServer& operator=(const PtySensorServer&) = delete;

    // Opens the pseudo-terminal and starts serving. Returns 0 or an errno
    // value; EBUSY when already started.
    int start();
    // The slave's path ("/dev/pts/N"); valid once start() has succeeded.
    std::string slavePath() const;

    // Asks serving to end. Async-signal-safe: a SIGINT handler may call it.
    void requestStop() noexcept;
    // Waits until serving has ended (stop requested, line gone, or error).
    void wait();
    void stop();  // requestStop() and wait()

    // The line was closed after goneAfterRequests requests.
    bool lineGone() const;
    // The errno value that ended serving, 0 when none did.
    int error() const;

private:
    struct Session;
    void serve(std::unique_ptr<Session> session);

    const std::shared_ptr<SensorModel> model_;
    const PtyServerOptions options_;
    mutable std::mutex stateMutex_;  // guards slavePath_ and thread_
    std::mutex joinMutex_;           // one waiter joins at a time
    std::string slavePath_;
    std::thread thread_;
    std::atomic<int> stopFd_{-1};    // eventfd; lock-free, so usable from a signal handler
    std::atomic<bool> lineGone_{false};
    std::atomic<int> error_{0};
};

}  // namespace simulator
