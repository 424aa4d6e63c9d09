#pragma once
// The sensor driver. Owns the serial line, a worker thread that performs
// every exchange with the sensor, the PC-side copy of the 256 fields, the
// communications log and the demonstration mode that plays a text file in
// place of the sensor. Callers post one request at a time; the worker calls
// the installed callback with the result, on the worker thread.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "devkit/generic_serial_device.h"
#include "platform/event.h"
#include "platform/line_list.h"
#include "sensorlink/demo_file.h"
#include "sensorlink/firmware_burner.h"
#include "sensorlink/wire_protocol.h"

// The message posted to the application's main window when the line is
// found missing (the first user message number plus 99).
constexpr unsigned lostLinkMessage = 0x400 + 99;

class TavrixAnalogSerialDevice : public GenericSerialDevice {
public:
    TavrixAnalogSerialDevice();
    ~TavrixAnalogSerialDevice() override;

    const RuntimeClass* GetRuntimeClass() const override;
    static const RuntimeClass classTavrixAnalogSerialDevice;
    static BaseObject* CreateObject();

    // 1 inside the test-framework host; the field setup program sets 0, which
    // makes the device cycle the sensor's power through RTS, read magnet 2,
    // enter the bootloader itself and show inverted bytes in the log.
    static int inQTX__;

    void readConfig(IniStorage* storage) override;
    int init(const std::string& name) override;
    int executePDC(const std::string& command, void* argument) override;
    double getData(long channel) override;
    platform::LineList* getCommunicationsLog() override;
    // Shows the sensor's setup window modally through the installed window
    // opener and returns what it returns (1 once the window has closed); 0
    // when no opener is installed (a program without windows).
    int calibrate(QWidget* parent) override;
    // The opener of the setup window. The library that has the window
    // installs it as it loads, so that this Qt-free driver can show it;
    // null takes it out again.
    using SetupWindowOpener = int (*)(QWidget* parent, TavrixAnalogSerialDevice& device);
    static void installSetupWindowOpener(SetupWindowOpener opener);
    int closePort() override;
    int openPort(const std::string& portName, unsigned long baudRate) override;
    virtual int openPort(const std::string& portName, unsigned long baudRate, int showErrors);

    // Chooses demonstration mode (and its file) for the next openPort; an
    // open device keeps the mode it was opened with until closePort.
    void setDemoMode(int on, const std::string& file);

    // Each post returns 1 when the request was accepted, 0 when a request is
    // still pending or the port is not open (a refused request is never
    // served, not even by a later openPort).
    int postRead(uint8_t field);
    int postWrite(uint8_t field);
    int postBringOnline(int attempts);
    int postCyclePower();
    int postDownloadFirmware(const std::string& path);
    // Waits until no request is pending or running, at most `timeoutMs`;
    // true when the device is free. The device frees just after the callback
    // of a result has returned, so a caller woken by that callback may find
    // its post refused for a moment: it waits here and posts again as soon as
    // the device is free, instead of after a fixed pause.
    bool waitUntilFree(int timeoutMs) const;
    // Installs `callback` as soon as no request is pending or running, before
    // any other post can be accepted, and returns the callback it replaced;
    // nothing when the device was still busy after `timeoutMs`. The result of
    // a request made before the change never reaches `callback`.
    std::optional<Callback> replaceCallbackWhenFree(const Callback& callback, int timeoutMs);

    void putDataElement(uint8_t field, int value);
    int getDataElement(uint8_t field) const;

    void setCommTimeout(unsigned long milliseconds);
    int isCommMissing() const { return commMissing.load(); }
    platform::LineList* getFirmwareBurnerMessages() { return burner.getMessages(); }
    const FirmwareBurner& firmwareBurner() const { return burner; }

    // Runs one magnet-read cycle on the worker and waits for its end.
    void waitForDataRead();

    static double DACCountsToOutput(int low, int high, int counts);
    static unsigned short OutputToDACCounts(int low, int high, double output);

    // How the last Get or Set ended (for callers that explain a failure).
    sensorlink::ReplyVerdict lastVerdict() const { return lastVerdict_.load(); }
    double magnetPosition(int magnet) const { return magnet == 2 ? magnetPos2.load() : magnetPos1.load(); }
    // The device path of the open line (empty in demonstration mode or closed).
    std::string openedDevicePath() const;

private:
    enum Request { kMagnetRead, kBringOnline, kRead, kWrite, kCyclePower, kDownloadFirmware, kStop, kRequestCount };

    void createPDCs();
    // Takes the busy flag for a new request; false while one is pending or
    // the port is not open. Caller holds postMutex_.
    bool tryAcquire();
    // Clears requestBusy and wakes waitUntilFree.
    void releaseRequest();
    void workerLoop();
    int serveRequest(Request request);
    void readMagnets();

    // Exchanges (worker thread only).
    bool getField(uint8_t field);
    bool setField(uint8_t field);
    bool bringOnline(int attempts);
    void cyclePower();
    int downloadFirmware();
    bool demoRead(uint8_t field);
    bool demoWrite(uint8_t field);
    // After an exchange without a valid reply: reads and discards until the
    // line is quiet, so that a late reply is never taken for a later request.
    void letLineSettle();
    void serialWrite(const uint8_t* bytes, std::size_t n);
    std::size_t serialRead(uint8_t* buffer, std::size_t n);
    void setRts(bool high);
    void markLinkMissing();
    // A fixed pause that closing the port cuts short.
    void pause(int milliseconds);
    void log(const std::string& line);
    bool reportOpenError(int showErrors, const std::string& message);

    std::array<std::atomic<int32_t>, 256> dataElements;
    std::thread workerThread;
    platform::Event magnetReadRequest{true};
    platform::Event bringOnlineRequest{false};
    platform::Event readRequest{false};
    platform::Event writeRequest{false};
    platform::Event cyclePowerRequest{false};
    platform::Event downloadRequest{false};
    platform::Event stopRequest{false};
    platform::Event dataReadDone{false};
    platform::Event workerEnded{true};
    platform::Event abortPauses{true};
    std::atomic<int> requestBusy{0};
    // Orders posts against closePort: once closing has begun no post is
    // accepted, so every accepted request is served before the worker ends.
    std::mutex postMutex_;
    mutable std::mutex freeMutex_;  // orders releaseRequest against waitUntilFree
    mutable std::condition_variable freed_;
    std::atomic<int> dataStreamOn{0};
    std::atomic<int> demoMode{0};  // the mode the device was opened with
    std::atomic<uint8_t> requestField{0};
    platform::LineList commLog;
    std::atomic<int> bringOnlineAttempts{3};
    const std::array<uint8_t, 7> progFrame;
    std::atomic<double> magnetPos1{0.0};
    std::atomic<double> magnetPos2{0.0};
    sensorlink::DemoFile demoFile;
    std::string demoFileName;
    std::mutex demoRequestMutex_;  // guards the mode and file chosen for the next open
    int requestedDemoMode_ = 0;
    std::string requestedDemoFileName_;
    std::string firmwareFileName;
    FirmwareBurner burner;
    std::atomic<int> commMissing{0};
    std::atomic<sensorlink::ReplyVerdict> lastVerdict_{sensorlink::ReplyVerdict::Accepted};
    mutable std::mutex portMutex_;  // guards port_ against setCommTimeout from other threads during close
    std::string openedPath_;
};
