#pragma once
// One sensor device driven synchronously: opens the port (or a
// demonstration file), brings the sensor online, releases its write
// protection and reads or writes fields one request at a time, waiting for
// each result. Commands of the tool share it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input_file.h"
#include "sensorlink/request_runner.h"
#include "sensorlink/tavrix_analog_serial_device.h"

namespace tavrix {

struct ExchangeResult {
    bool ok = false;
    int32_t value = 0;    // the field's value after the exchange
    std::string failure;  // what happened, when not ok ("no response", "refused", ...)
};

struct OpenResult {
    bool ok = false;
    std::string deviceMessage;  // the device's own report when the open failed
};

struct MagnetReading {
    bool ok = false;
    double millimetres = 0.0;
    std::string failure;  // what happened, when not ok
};
struct MagnetPositions {
    MagnetReading magnet1;
    MagnetReading magnet2;
};

// A log line of the device, or a message of its firmware download, that
// tells of a failed operation on the line itself ("Error in ReadFile.
// Error = 5"); a read cut short because the port is closing is none.
bool tellsOfALineFailure(const std::string& line);

class SensorSession {
public:
    // Creates the device as the field setup program does: stand-alone
    // behaviour (inQTX__ = 0), created through its run-time class record.
    SensorSession();
    ~SensorSession();
    SensorSession(const SensorSession&) = delete;
    SensorSession& operator=(const SensorSession&) = delete;

    // Called with every communications log line as it is appended (on the
    // device's worker thread). Set before opening.
    void setLogListener(std::function<void(const std::string&)> listener);
    // The device keeps only its latest exchanges; a log file of the run
    // wants every one.
    void keepWholeLog();

    OpenResult openPort(const std::string& port);
    OpenResult openDemo(const std::string& file);
    // The demonstration file opened is read-only: it is played as it is.
    bool demoFileIsReadOnly() const;

    bool bringOnline(int attempts);
    // Writes the security-release code to field 0x41.
    ExchangeResult release();
    ExchangeResult read(uint8_t field);
    ExchangeResult write(uint8_t field, int32_t value);
    // Runs one request and waits for its result, for the step machines that
    // name their own requests (the write-and-store sequence).
    sensorlink::RequestResult run(const sensorlink::DeviceRequest& request);
    // What happened to a request that did not succeed ("no response",
    // "refused", "the line was lost", "interrupted", ...).
    std::string failureOf(const sensorlink::RequestResult& result) const;
    MagnetPositions readMagnets();
    // Sends the sensor into its bootloader and downloads the firmware image
    // of `image` (the device's firmware request, handed an in-memory copy of
    // the text read: the file is not read again); `watch` (may be null)
    // hears its progress and takes a cancel. ok() when every frame was accepted; a
    // verdict other than Accepted tells that the sensor did not take the
    // enter-bootloader command, and no image byte was sent.
    sensorlink::RequestResult downloadFirmware(const InputFile& image,
                                               std::shared_ptr<sensorlink::DownloadWatch> watch = {});

    // Ends the request under way (its result: "interrupted") and every later
    // one at once. Any thread.
    void cancel();
    bool cancelled() const;

    // What happened to the last exchange that failed ("no response", ...).
    std::string failureText() const;
    // The line failed under the last request (a read, write or purge error
    // in the communications log since it began, or the device found the
    // link missing): its failure is "the line was lost", not a sensor that
    // did not answer.
    bool lineLost() const;
    // The device, for the engines that drive it themselves (backup, restore).
    TavrixAnalogSerialDevice& device() { return *device_; }

    std::string openedDevicePath() const;
    std::vector<std::string> communicationsLog() const;

private:
    OpenResult open(const std::string& port);
    // Where the log stands as a request begins (lineLost looks from there).
    void markLog();
    ExchangeResult outcome(const sensorlink::RequestResult& result) const;

    std::unique_ptr<TavrixAnalogSerialDevice> device_;
    bool demo_ = false;
    std::size_t logMark_ = 0;  // the calling thread's only
    sensorlink::BlockingRequester requester_;
};

}  // namespace tavrix
