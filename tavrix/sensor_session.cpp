#include "sensor_session.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>

#include "basekit/runtime_class.h"
#include "in_memory_file.h"
#include "platform/message_box.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/wire_protocol.h"

namespace tavrix {
namespace {

constexpr unsigned long kBaudRate = 4800;
// A request on a line that failed under it (an adapter pulled, a serial
// bridge gone) got no answer because there was no line to the sensor.
constexpr const char* kLineLost = "the line was lost";

std::unique_ptr<TavrixAnalogSerialDevice> createDevice() {
    TavrixAnalogSerialDevice::inQTX__ = 0;
    const RuntimeClass* record = RuntimeClass::fromName("TavrixAnalogSerialDevice");
    BaseObject* object = record ? record->CreateObject() : nullptr;
    auto* device = dynamic_cast<TavrixAnalogSerialDevice*>(object);
    if (!device) {
        delete object;
        throw std::runtime_error("the sensor device class is not available");
    }
    return std::unique_ptr<TavrixAnalogSerialDevice>(device);
}

// Captures the message the device would show in a message box while it is
// in scope, instead of showing it.
class MessageCapture {
public:
    MessageCapture()
        : previous_(platform::installMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
              if (message_.empty()) message_ = text;
              return static_cast<int>(platform::kIdOk);
          })) {}
    ~MessageCapture() { platform::installMessageBoxHandler(std::move(previous_)); }
    const std::string& message() const { return message_; }

private:
    std::string message_;
    platform::MessageBoxHandler previous_;
};

}  // namespace

bool tellsOfALineFailure(const std::string& line) {
    for (const char* operation : {"Error in ReadFile", "Error in WriteFile", "Error in PurgeComm"})
        if (line.starts_with(operation)) return !line.ends_with("Error = " + std::to_string(ECANCELED));
    return false;
}

SensorSession::SensorSession() : device_(createDevice()), requester_(device_->requestRunner()) { device_->init(""); }

SensorSession::~SensorSession() {
    requester_.cancel();
    device_->closePort();
}

void SensorSession::keepWholeLog() { device_->getCommunicationsLog()->setCapacity(0); }

void SensorSession::setLogListener(std::function<void(const std::string&)> listener) {
    device_->getCommunicationsLog()->setListener(std::move(listener));
}

OpenResult SensorSession::open(const std::string& port) {
    MessageCapture capture;
    const bool ok = device_->openPort(port, kBaudRate, 1) == 1;
    return {ok, ok ? std::string() : capture.message()};
}

OpenResult SensorSession::openPort(const std::string& port) {
    demo_ = false;
    device_->setDemoMode(0, "");
    return open(port);
}

OpenResult SensorSession::openDemo(const std::string& file) {
    demo_ = true;
    device_->setDemoMode(1, file);
    return open("COM0");
}

bool SensorSession::demoFileIsReadOnly() const { return demo_ && device_->demoFileIsReadOnly(); }

bool SensorSession::bringOnline(int attempts) {
    markLog();
    return requester_.run(sensorlink::DeviceRequest::bringOnline(attempts)).ok();
}

ExchangeResult SensorSession::release() {
    return write(sensorlink::field::kSecurityRelease, sensorlink::kSecurityReleaseCode);
}

ExchangeResult SensorSession::read(uint8_t field) { return outcome(run(sensorlink::DeviceRequest::read(field))); }

ExchangeResult SensorSession::write(uint8_t field, int32_t value) {
    return outcome(run(sensorlink::DeviceRequest::write(field, value)));
}

sensorlink::RequestResult SensorSession::run(const sensorlink::DeviceRequest& request) {
    // A demonstration file that lacks the field gets a FFFFFFFF line for it
    // and the read succeeds without touching the table: start from that value
    // so that the result matches the file. A real reply overwrites it.
    if (request.kind == sensorlink::DeviceRequest::Kind::Read) device_->putDataElement(request.field, -1);
    markLog();
    return requester_.run(request);
}

ExchangeResult SensorSession::outcome(const sensorlink::RequestResult& result) const {
    const bool ok = result.ok();
    return {ok, result.value, ok ? std::string() : failureOf(result)};
}

std::string SensorSession::failureOf(const sensorlink::RequestResult& result) const {
    switch (result.outcome) {
        case sensorlink::RequestOutcome::Done:
            if (demo_) return "the demonstration file could not be read or written";
            return lineLost() ? kLineLost : sensorlink::verdictText(result.verdict);
        case sensorlink::RequestOutcome::PortClosed: return "the port is closed";
        case sensorlink::RequestOutcome::Abandoned: return "interrupted";
        case sensorlink::RequestOutcome::TimedOut: return "the device did not finish the request in time";
    }
    return "failed";
}

void SensorSession::cancel() { requester_.cancel(); }

bool SensorSession::cancelled() const { return requester_.isCancelled(); }

std::string SensorSession::failureText() const {
    if (demo_) return "the demonstration file could not be read or written";
    return lineLost() ? kLineLost : sensorlink::verdictText(device_->lastVerdict());
}

bool SensorSession::lineLost() const {
    if (demo_) return false;
    if (device_->isCommMissing() == 1) return true;
    const auto lines = device_->getCommunicationsLog()->linesFrom(logMark_);
    return std::any_of(lines.begin(), lines.end(), tellsOfALineFailure);
}

void SensorSession::markLog() { logMark_ = device_->getCommunicationsLog()->endIndex(); }

sensorlink::RequestResult SensorSession::downloadFirmware(const InputFile& image,
                                                          std::shared_ptr<sensorlink::DownloadWatch> watch) {
    markLog();
    const InMemoryFile copy("firmware", image.text);
    return requester_.run(sensorlink::DeviceRequest::downloadFirmware(copy.path(), std::move(watch)));
}

MagnetPositions SensorSession::readMagnets() {
    using sensorlink::field::kMagnet1Position;
    using sensorlink::field::kMagnet2Position;
    // The cycle stores a value in the table only for a read that succeeded,
    // and no sensor reports a position of -2147 m: a field left at that mark
    // was not read. A demonstration file's reads always succeed; a missing
    // line reads as the FFFFFFFF line the device appends for it.
    constexpr int32_t kNotRead = INT32_MIN;
    const int32_t mark = demo_ ? -1 : kNotRead;
    device_->putDataElement(kMagnet1Position, mark);
    device_->putDataElement(kMagnet2Position, mark);
    run(sensorlink::DeviceRequest::readMagnets());
    // The device keeps the outcome of the cycle's last read (magnet 2) only.
    const std::string lastFailure = sensorlink::verdictText(device_->lastVerdict());
    const auto wasRead = [&](uint8_t field) { return device_->getDataElement(field) != kNotRead; };
    const auto reading = [&](int magnet, uint8_t field, const std::string& failure) {
        const bool ok = wasRead(field);
        return MagnetReading{ok, device_->magnetPosition(magnet), ok ? std::string() : failure};
    };
    return {reading(1, kMagnet1Position, wasRead(kMagnet2Position) ? "no valid reply" : lastFailure),
            reading(2, kMagnet2Position, lastFailure)};
}

std::string SensorSession::openedDevicePath() const { return device_->openedDevicePath(); }

std::vector<std::string> SensorSession::communicationsLog() const {
    return device_->getCommunicationsLog()->snapshot();
}

}  // namespace tavrix
