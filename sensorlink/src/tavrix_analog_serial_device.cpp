#include "format_text.h"
#include "sensorlink/tavrix_analog_serial_device.h"

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/message_box.h"
#include "platform/port_holder.h"
#include "platform/port_table.h"
#include "sensorlink/dac_conversion.h"

int TavrixAnalogSerialDevice::inQTX__ = 1;

const RuntimeClass TavrixAnalogSerialDevice::classTavrixAnalogSerialDevice{
    "TavrixAnalogSerialDevice", 0xFFFF, &TavrixAnalogSerialDevice::CreateObject,
    &GenericSerialDevice::classGenericSerialDevice};

namespace {
const RuntimeClassRegistration registration(&TavrixAnalogSerialDevice::classTavrixAnalogSerialDevice);
std::atomic<TavrixAnalogSerialDevice::SetupWindowOpener> setupWindowOpener{nullptr};
}  // namespace

void TavrixAnalogSerialDevice::installSetupWindowOpener(SetupWindowOpener opener) { setupWindowOpener.store(opener); }

int TavrixAnalogSerialDevice::calibrate(QWidget* parent) {
    const SetupWindowOpener opener = setupWindowOpener.load();
    return opener != nullptr ? opener(parent, *this) : 0;
}

BaseObject* TavrixAnalogSerialDevice::CreateObject() { return new TavrixAnalogSerialDevice; }

const RuntimeClass* TavrixAnalogSerialDevice::GetRuntimeClass() const { return &classTavrixAnalogSerialDevice; }

TavrixAnalogSerialDevice::TavrixAnalogSerialDevice() : progFrame(sensorlink::programmingModeRequest()) {
    for (auto& element : dataElements) element.store(0);
}

TavrixAnalogSerialDevice::~TavrixAnalogSerialDevice() {
    // The owner closes the port first; closing here as well keeps a forgotten
    // worker from outliving the object.
    closePort();
    commLog.clear();
}

int TavrixAnalogSerialDevice::init(const std::string& name) {
    const int result = GenericSerialDevice::init(name);
    if (result != 1) return result;
    getUnit()->setUnitClass(14);
    getUnit()->setUnitType(0);
    setClassName(GetRuntimeClass()->className);
    lineSettings_ = platform::LineSettings{4800, 'n', 8, 1};
    platform::parseModeString(sensorlink::formatText("%d,%c,%d,%d", 4800, 'n', 8, 1), lineSettings_);
    return result;
}

void TavrixAnalogSerialDevice::readConfig(IniStorage* storage) {
    GenericSerialDevice::readConfig(storage);
    createPDCs();
}

void TavrixAnalogSerialDevice::setDemoMode(int on, const std::string& file) {
    std::lock_guard lock(demoRequestMutex_);
    requestedDemoMode_ = on ? 1 : 0;
    requestedDemoFileName_ = file;
}

platform::LineList* TavrixAnalogSerialDevice::getCommunicationsLog() { return &commLog; }

std::string TavrixAnalogSerialDevice::openedDevicePath() const {
    std::lock_guard lock(portMutex_);
    return openedPath_;
}

bool TavrixAnalogSerialDevice::reportOpenError(int showErrors, const std::string& message) {
    if (showErrors == 1) platform::messageBox(message, "TavrixAnalogSerialDevice", platform::kMbOk | platform::kMbIconError);
    return false;
}

int TavrixAnalogSerialDevice::openPort(const std::string& portName, unsigned long baudRate) {
    return openPort(portName, baudRate, 0);
}

int TavrixAnalogSerialDevice::openPort(const std::string& portName, unsigned long, int showErrors) {
    if (portOpen_) return 1;
    {
        std::lock_guard lock(demoRequestMutex_);
        demoMode = requestedDemoMode_;
        demoFileName = requestedDemoFileName_;
    }
    std::string name = portName;
    if (!name.empty() && name[0] == '_') name.erase(0, 1);
    const char* port = name.c_str();

    std::unique_ptr<platform::SerialLine> line;
    std::string path;
    // COM0 in any of its spellings means no port: demonstration mode, or no
    // sensor at all.
    const auto com = platform::parseComName(name);
    const bool noPort = com && *com == 0;
    if (!noPort) {
        int error = 0;
        line = platform::openSerialLine(name, error, &path);
        if (!line) {
            std::string message = sensorlink::formatText("Unable to open %s for TavrixAnalogSerialDevice. Error = %d", port, error);
            // A busy port: the user needs to know which program to close.
            if (const std::string holders = platform::describeHoldersOfBusyPort(error, path); !holders.empty())
                message += ". " + holders;
            reportOpenError(showErrors, message);
            return 0;
        }
        if (int e = line->purge())
            return reportOpenError(showErrors, sensorlink::formatText("Unable to purge port %s for TavrixAnalogSerialDevice. Error = %d", port, e));
        if (int e = line->applySettings(lineSettings_))
            return reportOpenError(showErrors, sensorlink::formatText("Unable to set com state for port %s for TavrixAnalogSerialDevice. Error = %d", port, e));
        if (int e = line->setBufferSizes(1024, 1024))
            return reportOpenError(showErrors, sensorlink::formatText("Unable to set buffer sizes for port %s for TavrixAnalogSerialDevice. Error = %d", port, e));
        if (int e = line->setTimeouts(sensorlink::timeoutsFor(sensorlink::kDefaultTimeoutMs)))
            log(sensorlink::formatText("Unable to set com timeouts to %d. Error = %d", static_cast<int>(sensorlink::kDefaultTimeoutMs), e));
        if (int e = line->setRts(false)) {
            // A line without modem control (a pseudo-terminal, a network
            // bridge) still carries the protocol; only power cycling is lost,
            // and each attempt at it is logged.
            if (e != ENOTTY && e != EINVAL)
                return reportOpenError(showErrors, sensorlink::formatText("Unable to clear RTS for port %s for TavrixAnalogSerialDevice. Error = %d", port, e));
            log(sensorlink::formatText("Unable to clear RTS. Error = %d", e));
        }
    }
    if (demoMode) {
        if (int e = demoFile.open(demoFileName))
            return reportOpenError(showErrors, sensorlink::formatText("Unable to open TavrixAnalogSerialDevice demo file '%s'. Error = %d",
                                                      demoFileName.c_str(), e));
    }
    {
        std::lock_guard lock(portMutex_);
        port_ = std::move(line);
        owedReply_.reset();  // a new line owes no reply of the old one
        openedPath_ = path;
    }
    {
        std::lock_guard lock(stateMutex_);
        // A magnet reading asked for while closed is waited for by nobody.
        // What the last line left of the sensor's state stays known.
        const bool needsBringingOnline = state_.needsBringingOnline;
        state_ = WorkerState{};
        state_.needsBringingOnline = needsBringingOnline;
        state_.workerRunning = true;
    }
    try {
        workerThread = std::thread([this] { workerLoop(); });
    } catch (const std::system_error& e) {
        {
            std::lock_guard lock(stateMutex_);
            state_.workerRunning = false;
        }
        std::lock_guard lock(portMutex_);
        port_.reset();
        demoFile.close();
        return reportOpenError(showErrors, sensorlink::formatText("Unable to create thread for TavrixAnalogSerialDevice. Error = %d",
                                                  e.code().value()));
    }
    commMissing = 0;
    {
        std::lock_guard lock(stateMutex_);
        state_.accepting = true;
        portOpen_ = true;
    }
    return 1;
}

int TavrixAnalogSerialDevice::closePort() {
    {
        // From here on every post is refused; a request accepted before is
        // served before the worker ends, which it does only once nothing is
        // pending.
        std::unique_lock lock(stateMutex_);
        if (!portOpen_) return 1;
        portOpen_ = false;
        state_.accepting = false;
        state_.stopWanted = true;
        stateChanged_.notify_all();
        if (!stateChanged_.wait_for(lock, std::chrono::milliseconds(1000), [this] { return !state_.workerRunning; })) {
            // The worker is inside an exchange or a pause: wake it so it ends now.
            state_.abortWanted = true;
            stateChanged_.notify_all();
            lock.unlock();
            std::lock_guard portLock(portMutex_);
            if (port_) port_->cancel();
        }
    }
    if (workerThread.joinable()) workerThread.join();
    // The next line may lead to a sensor that restarted meanwhile, or to another one.
    setNeedsBringingOnline(true);
    if (demoMode) demoFile.close();
    {
        std::lock_guard lock(portMutex_);
        port_.reset();
        openedPath_.clear();
    }
    // What the runner still holds can no longer be served: it tells the owners.
    runner_.deviceFree();
    return 1;
}

bool TavrixAnalogSerialDevice::accept(sensorlink::DeviceRequest request) {
    std::lock_guard lock(stateMutex_);
    // No worker serves a closed port, and a request left waiting would be
    // served by the next open, long after its poster gave up. Of several
    // posters racing, exactly one finds the device free.
    if (!state_.accepting || state_.pending) return false;
    state_.pending = std::move(request);
    state_.pendingTaken = false;
    stateChanged_.notify_all();
    return true;
}

void TavrixAnalogSerialDevice::releaseRequest() {
    {
        std::lock_guard lock(stateMutex_);
        state_.pending.reset();
        state_.pendingTaken = false;
    }
    stateChanged_.notify_all();
    runner_.deviceFree();
}

bool TavrixAnalogSerialDevice::waitUntilFree(int timeoutMs) const {
    std::unique_lock lock(stateMutex_);
    return stateChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !state_.pending; });
}

int TavrixAnalogSerialDevice::postConfirmInStep() { return accept(sensorlink::DeviceRequest::confirmInStep()) ? 1 : 0; }

int TavrixAnalogSerialDevice::postRead(uint8_t field) { return accept(sensorlink::DeviceRequest::read(field)) ? 1 : 0; }

int TavrixAnalogSerialDevice::postWrite(uint8_t field) {
    // The value travels in the field table, where the poster has put it.
    return accept(sensorlink::DeviceRequest::write(field, 0)) ? 1 : 0;
}

int TavrixAnalogSerialDevice::postBringOnline(int attempts) {
    return accept(sensorlink::DeviceRequest::bringOnline(attempts)) ? 1 : 0;
}

int TavrixAnalogSerialDevice::postCyclePower() { return accept(sensorlink::DeviceRequest::cyclePower()) ? 1 : 0; }

int TavrixAnalogSerialDevice::postDownloadFirmware(const std::string& path,
                                                   std::shared_ptr<sensorlink::DownloadWatch> watch) {
    return accept(sensorlink::DeviceRequest::downloadFirmware(path, std::move(watch))) ? 1 : 0;
}

void TavrixAnalogSerialDevice::putDataElement(uint8_t field, int value) { dataElements[field] = value; }

int TavrixAnalogSerialDevice::getDataElement(uint8_t field) const { return dataElements[field]; }

void TavrixAnalogSerialDevice::setCommTimeout(unsigned long milliseconds) {
    const auto t = static_cast<uint32_t>(milliseconds);
    std::lock_guard lock(portMutex_);
    if (!port_) return;
    if (int e = port_->setTimeouts(sensorlink::timeoutsFor(t)))
        log(sensorlink::formatText("Unable to set com timeouts to %d. Error = %d", static_cast<int>(sensorlink::effectiveTimeout(t)), e));
}

void TavrixAnalogSerialDevice::log(const std::string& line) { commLog.append(line); }

double TavrixAnalogSerialDevice::DACCountsToOutput(int low, int high, int counts) {
    return sensorlink::dacCountsToOutput(low, high, counts);
}

unsigned short TavrixAnalogSerialDevice::OutputToDACCounts(int low, int high, double output) {
    return sensorlink::outputToDacCounts(low, high, output);
}
