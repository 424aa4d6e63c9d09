#pragma once
// The sensor driver. Owns the serial line, a worker thread that performs
// every exchange with the sensor, the PC-side copy of the 256 fields, the
// communications log and the demonstration mode that plays a text file in
// place of the sensor. One request is pending at a time. Callers ask through
// the device's request runner, which hands each result to the owner that
// asked; a request posted past the runner (postRead and the others) gets its
// result through the installed callback, on the worker thread.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "devkit/generic_serial_device.h"
#include "platform/line_list.h"
#include "sensorlink/demo_file.h"
#include "sensorlink/device_request.h"
#include "sensorlink/firmware_burner.h"
#include "sensorlink/request_runner.h"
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
    // The log keeps the latest exchanges: a day of continuous readings would
    // otherwise grow it without end. A caller that wants every line (a log
    // file of a whole run) lifts the capacity.
    static constexpr std::size_t kCommunicationsLogLines = 10000;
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
    // The demonstration file open now is played read-only (see DemoFile).
    bool demoFileIsReadOnly() const { return demoFile.isReadOnly(); }

    // Each post returns 1 when the request was accepted, 0 when a request is
    // still pending or the port is not open (a refused request is never
    // served, not even by a later openPort).
    int postRead(uint8_t field);
    int postWrite(uint8_t field);
    int postBringOnline(int attempts);
    int postCyclePower();
    // The line's quiet check that ends a run of exchanges (DeviceRequest::Kind::ConfirmInStep).
    int postConfirmInStep();
    // Stand-alone (inQTX__ 0), a download whose enter-bootloader Set (field
    // 0x50) is refused or unanswered fails before any image byte is sent,
    // and its verdict (lastVerdict, a RequestResult's verdict) is that Set's;
    // the burner's exchanges judge no verdict. A `watch`, when given, is told
    // once the bootloader has accepted the first frame.
    int postDownloadFirmware(const std::string& path, std::shared_ptr<sensorlink::DownloadWatch> watch = {});
    // Waits until no request is pending or running, at most `timeoutMs`;
    // true when the device is free.
    bool waitUntilFree(int timeoutMs) const;
    // The one way callers ask for work: queues, numbers and routes requests
    // to the owners that asked (sensorlink/request_runner.h).
    sensorlink::RequestRunner& requestRunner() { return runner_; }

    void putDataElement(uint8_t field, int value);
    int getDataElement(uint8_t field) const;

    void setCommTimeout(unsigned long milliseconds);
    int isCommMissing() const { return commMissing.load(); }
    // Whether the sensor may not be online with its write protection
    // released, so that writes to it would go unheard: true from the moment
    // the device closes or loses its line, cycles the sensor's power (a
    // close's cycle, a firmware download) or begins a bring-online, until the
    // sensor accepts a security release (which only a sensor in programming
    // mode does). False while the first line opened has not been brought
    // online: whoever opens it brings the sensor online first, or knows it to
    // be. Every write sequence starts from it (sensorlink::bringOnlineFor).
    // Any thread.
    bool needsBringingOnline() const;
    platform::LineList* getFirmwareBurnerMessages() { return burner.getMessages(); }
    const FirmwareBurner& firmwareBurner() const { return burner; }
    // Ends a running firmware download before its next frame (any thread);
    // its request then fails. A cancel that must hold also for a download
    // whose request the worker has not taken yet goes to the request's
    // watch (DownloadWatch::cancel).
    void cancelFirmwareDownload() { burner.cancel(); }

    // Runs one magnet-read cycle on the worker and waits for its end, at
    // most a bound (a cycle of two unanswered reads with their quiet waits);
    // false when no cycle ended in time or the port is closed.
    bool waitForDataRead();

    static double DACCountsToOutput(int low, int high, int counts);
    static unsigned short OutputToDACCounts(int low, int high, double output);

    // How many times the worker has found bytes that no request of ours can
    // have caused yet (see ReplyVerdict::OutOfStep), since construction. A
    // run of exchanges whose count moved cannot trust its values. Any thread.
    uint64_t outOfStepCount() const { return outOfStepFound_.load(); }
    // How the last Get or Set ended (for callers that explain a failure).
    sensorlink::ReplyVerdict lastVerdict() const { return lastVerdict_.load(); }
    double magnetPosition(int magnet) const { return magnet == 2 ? magnetPos2.load() : magnetPos1.load(); }
    // The device path of the open line (empty in demonstration mode or closed).
    std::string openedDevicePath() const;

private:
    // Everything the worker and the posting threads share about requests,
    // behind one lock: the pending request as one value, the magnet-read
    // cycle, and the close.
    struct WorkerState {
        bool accepting = false;  // open and not closing: posts are taken
        // Accepted and not yet finished (its callback not yet returned): the
        // device is busy while it is set.
        std::optional<sensorlink::DeviceRequest> pending;
        bool pendingTaken = false;     // the worker is serving `pending`
        bool magnetReadWanted = false;  // cleared at the end of a cycle: asks during one are absorbed by it
        uint64_t magnetCyclesDone = 0;
        bool stopWanted = false;   // the worker ends once nothing is pending
        bool abortWanted = false;  // pauses and exchanges are cut short
        bool workerRunning = false;
        bool needsBringingOnline = false;  // see needsBringingOnline()
    };
    enum class Work { MagnetRead, Request, Stop };

    // The runner hands its requests over through accept().
    friend class sensorlink::RequestRunner;

    void createPDCs();
    // Makes `request` the pending one; false while one is pending or the
    // port does not take posts.
    bool accept(sensorlink::DeviceRequest request);
    // The pending request has finished: the device is free, and the runner
    // posts what it has queued.
    void releaseRequest();
    Work waitForWork(sensorlink::DeviceRequest& request);
    bool aborting() const;
    void setNeedsBringingOnline(bool needs);
    void workerLoop();
    int serveRequest(const sensorlink::DeviceRequest& request);
    void readMagnets();

    // Exchanges (worker thread only).
    bool getField(uint8_t field);
    // `replyTimeMs` 0: the field's own reply time.
    bool setField(uint8_t field, uint32_t replyTimeMs = 0);
    bool bringOnline(int attempts);
    void cyclePower();
    // Tells `watch` (may be null) of the download's progress and messages.
    int downloadFirmware(const std::string& path, sensorlink::DownloadWatch* watch);
    int enterBootloaderAndDownload(const std::string& path);
    bool demoRead(uint8_t field);
    bool demoWrite(uint8_t field);
    // The line's in-step rule (device_in_step.cpp). Sends a request frame:
    // first takes the reply still owed by a failed exchange, then fails as
    // out of step when bytes are waiting, or when bytes come before the
    // frame's last byte can have reached the sensor. `sentAt` receives when
    // the frame went out. Bytes that come in time are the reply's first
    // bytes: they are left in `reply` (`received` of them).
    bool sendInStep(const uint8_t* frame, std::size_t n, std::chrono::steady_clock::time_point& sentAt,
                    uint8_t* reply, std::size_t& received);
    // After an exchange without a valid reply: the reply's missing bytes may
    // still come, until the request's reply time and kLateReplyMarginMs have
    // passed since it was sent. They are taken off the line before the next
    // request (not at once: a command whose last request failed ends without
    // waiting for them).
    void oweReply(std::chrono::steady_clock::time_point sentAt, uint32_t replyTimeMs, std::size_t missing);
    void settleOwedReply();
    // The line stays quiet for a byte time and kReplyTurnaroundMs; false,
    // out of step, when bytes come.
    bool confirmInStep();
    // After bring-online frames that went unanswered, or bytes out of step:
    // reads and discards until the line has been quiet for one reply time.
    void letLineGoQuiet();
    // Logs stray bytes, lets the line go quiet and counts the finding.
    void foundOutOfStep(const uint8_t* bytes, std::size_t n);
    void serialWrite(const uint8_t* bytes, std::size_t n);
    std::size_t serialRead(uint8_t* buffer, std::size_t n);
    void setRts(bool high);
    void markLinkMissing();
    // A fixed pause that closing the port cuts short.
    void pause(int milliseconds);
    // The rest a request's owner gives the sensor before it (closing the
    // port cuts it short).
    void restUntil(sensorlink::DeviceRequest::Clock::time_point until);
    void log(const std::string& line);
    bool reportOpenError(int showErrors, const std::string& message);

    std::array<std::atomic<int32_t>, 256> dataElements;
    std::thread workerThread;
    mutable std::mutex stateMutex_;
    mutable std::condition_variable stateChanged_;
    WorkerState state_;  // guarded by stateMutex_
    std::atomic<int> dataStreamOn{0};
    std::atomic<int> demoMode{0};  // the mode the device was opened with
    platform::LineList commLog{kCommunicationsLogLines};
    const std::array<uint8_t, 7> progFrame;
    std::atomic<double> magnetPos1{0.0};
    std::atomic<double> magnetPos2{0.0};
    sensorlink::DemoFile demoFile;
    std::string demoFileName;
    std::mutex demoRequestMutex_;  // guards the mode and file chosen for the next open
    int requestedDemoMode_ = 0;
    std::string requestedDemoFileName_;
    FirmwareBurner burner;
    std::atomic<int> commMissing{0};
    std::atomic<sensorlink::ReplyVerdict> lastVerdict_{sensorlink::ReplyVerdict::Accepted};
    std::atomic<uint64_t> outOfStepFound_{0};
    // The reply a failed exchange may still send (worker thread only; a new
    // line owes nothing).
    struct OwedReply {
        std::chrono::steady_clock::time_point giveUpAt;
        std::size_t missing = 0;
    };
    std::optional<OwedReply> owedReply_;
    mutable std::mutex portMutex_;  // guards port_ against setCommTimeout from other threads during close
    std::string openedPath_;
    // Last, so that it goes first: nothing may reach the runner of a device
    // that is being taken apart.
    sensorlink::RequestRunner runner_{*this};
};
