// The sensor's life cycle: framing of the received bytes, power and RTS,
// accessors. What a frame does is in sensor_model_requests.cpp and
// sensor_model_bootloader.cpp.
#include "simulator/sensor_model.h"

#include "default_fields.h"
#include "simulator/stored_fields.h"

namespace simulator {
namespace {

// The first byte sets the frame length: an 'R' frame is 3 bytes long and a 'W' frame 7.
constexpr uint8_t kGetRequest = 0x52;  // 'R'
constexpr uint8_t kSetRequest = 0x57;  // 'W'
constexpr std::size_t kGetLength = 3;
constexpr std::size_t kSetLength = 7;
// Fields 0x49 and 0x4A do not live in the field tables; reads and writes of them go to magnets_.
constexpr uint8_t kMagnet1Field = 0x49;
constexpr uint8_t kMagnet2Field = 0x4A;

}  // namespace

// All three tables start from the defaults. live_ is reloaded from user_ at each restart, and
// factory_ is not written anywhere in this file.
SensorModel::SensorModel()
    : live_(defaultSensorFields()), magnets_{kDefaultMagnet1Um, kDefaultMagnet2Um} {
    user_ = live_;
    factory_ = live_;
}

// Keeps only the replies, in order, of every frame the bytes complete.
std::vector<Reply> SensorModel::receive(const uint8_t* data, std::size_t n) {
    std::vector<Reply> replies;
    for (auto& event : receiveFrames(data, n))
        for (auto& reply : event.replies) replies.push_back(std::move(reply));
    return replies;
}

// Bytes are taken one at a time under the lock. A frame is complete once pending_ reaches the
// expected length, and the mode at that moment picks its handler. Each event stores the index of
// the byte that completed it: for 'R',x,y,'W',... the first event has index 2.
std::vector<FrameEvent> SensorModel::receiveFrames(const uint8_t* data, std::size_t n, ModelClock::time_point at) {
    std::lock_guard lock(mutex_);
    std::vector<FrameEvent> events;
    for (std::size_t i = 0; i < n; ++i) {
        // setRts(true) already cleared any partial frame.
        if (rts_) continue;  // supply off: the byte is lost
        const uint8_t byte = data[i];
        // Outside the bootloader a frame can only begin with a request letter;
        // anything else is dropped so that the next request is found again.
        if (!bootloader_ && pending_.empty() && byte != kGetRequest && byte != kSetRequest) continue;
        pending_.push_back(byte);
        const std::size_t length = expectedFrameLengthLocked();
        // A length of 0 means a bootloader frame whose two-byte length header is not all in yet.
        if (length == 0 || pending_.size() < length) continue;

        std::vector<uint8_t> frame;
        // The swap leaves pending_ empty for the next frame.
        frame.swap(pending_);
        ++requestsReceived_;
        if (recordFrames_) frames_.push_back(frame);
        auto replies = bootloader_ ? handleBootFrameLocked(frame) : handleFrameLocked(frame);
        events.push_back(FrameEvent{std::move(frame), std::move(replies), i});
    }
    // Bytes for the bootloader, or the command that started it.
    if (bootloader_ && n > 0 && !rts_) bootloaderHeardAt_ = at;
    return events;
}

// In the bootloader the first two bytes are a big-endian payload length, counted without
// themselves: 0x01 0x02 gives 2 + 258 = 260 bytes. Otherwise pending_ is non-empty and starts with
// 'R' or 'W', because receiveFrames drops other first bytes.
std::size_t SensorModel::expectedFrameLengthLocked() const {
    if (bootloader_) {
        if (pending_.size() < 2) return 0;
        return 2 + ((std::size_t{pending_[0]} << 8) | pending_[1]);
    }
    return pending_.front() == kGetRequest ? kGetLength : kSetLength;
}

void SensorModel::discardPartialFrame() {
    std::lock_guard lock(mutex_);
    pending_.clear();
}

void SensorModel::setRts(bool high) {
    std::lock_guard lock(mutex_);
    // Repeating the current level changes nothing, so an "ON" while the supply is on counts no
    // power cycle.
    if (high == rts_) return;
    rts_ = high;
    if (high) {
        // A bootloader started ahead of its power cycle waits for that
        // cycle, unless the download has begun.
        if (bootloader_ && bootloaderStartedAtOnce_ && bootFramesAcked_ == 0) bootloaderRequested_ = true;
        // Supply off: nothing of the running state survives.
        pending_.clear();
        programming_ = false;
        released_ = false;
        bootloader_ = false;
        return;
    }
    // Lowering RTS counts a power cycle and restarts from user space. If the restart entered the
    // bootloader, its quiet time is measured from now.
    ++powerCycles_;
    restartLocked();
    if (bootloader_) bootloaderHeardAt_ = ModelClock::now();
}

// Shared by power-on and by the quiet timeout in idle; it enters the bootloader only if a request
// is pending.
void SensorModel::restartLocked() {
    programming_ = false;
    released_ = false;
    bootloader_ = false;
    pending_.clear();
    live_ = user_;
    if (bootloaderRequested_) enterBootloaderLocked();
}

// Clears the request and starts a download from nothing: no acked frames, no failures, an empty
// image.
void SensorModel::enterBootloaderLocked() {
    bootloaderRequested_ = false;
    bootloaderStartedAtOnce_ = false;
    bootloader_ = true;
    programming_ = false;
    released_ = false;
    pending_.clear();
    bootFramesAcked_ = 0;
    bootFramesFailed_.clear();
    image_.clear();
}

bool SensorModel::rts() const {
    std::lock_guard lock(mutex_);
    return rts_;
}

void SensorModel::setBootloaderWithoutPowerCycle(bool atOnce) {
    std::lock_guard lock(mutex_);
    bootloaderAtOnce_ = atOnce;
}

void SensorModel::setBootloaderQuietLimit(std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex_);
    bootloaderQuietLimit_ = limit;
}

// Returns no deadline outside the bootloader or when the limit is zero or negative. Otherwise the
// deadline is the last time bytes were heard plus the limit: heard at t with a 500 ms limit gives
// t + 500 ms.
std::optional<ModelClock::time_point> SensorModel::bootloaderQuietDeadline() const {
    std::lock_guard lock(mutex_);
    if (!bootloader_ || bootloaderQuietLimit_ <= std::chrono::milliseconds::zero()) return std::nullopt;
    return bootloaderHeardAt_ + bootloaderQuietLimit_;
}

// Returns true only on the call that does the restart, which leaves the bootloader unless it was
// requested again, so the caller logs the restart once.
bool SensorModel::idle(ModelClock::time_point now) {
    std::lock_guard lock(mutex_);
    if (!bootloader_ || bootloaderQuietLimit_ <= std::chrono::milliseconds::zero()) return false;
    if (now < bootloaderHeardAt_ + bootloaderQuietLimit_) return false;
    restartLocked();
    return true;
}

int32_t SensorModel::readFieldLocked(uint8_t number) const {
    if (number == kMagnet1Field) return magnets_[0];
    if (number == kMagnet2Field) return magnets_[1];
    return live_[number];
}

// alsoUserSpace also writes user_, so the value survives the next restart; the magnets ignore it.
void SensorModel::storeFieldLocked(uint8_t number, int32_t value, bool alsoUserSpace) {
    if (number == kMagnet1Field || number == kMagnet2Field) {
        // 0x49 maps to index 0 and 0x4A to index 1.
        magnets_[number - kMagnet1Field] = value;
        return;
    }
    live_[number] = value;
    if (alsoUserSpace) user_[number] = value;
}

int32_t SensorModel::field(uint8_t number) const {
    std::lock_guard lock(mutex_);
    return readFieldLocked(number);
}

void SensorModel::setField(uint8_t number, int32_t value) {
    std::lock_guard lock(mutex_);
    // Live only, so the value is lost at the next restart.
    storeFieldLocked(number, value, false);
}

void SensorModel::setStoredField(uint8_t number, int32_t value) {
    std::lock_guard lock(mutex_);
    storeFieldLocked(number, value, true);
}

// Parses outside the lock and stores each field in live and user space in order, so a later
// duplicate wins. Returns how many fields were parsed.
int SensorModel::loadStoredFields(const std::string& text) {
    const auto fields = parseStoredFields(text);
    std::lock_guard lock(mutex_);
    for (const auto& f : fields) storeFieldLocked(f.number, f.value, true);
    return static_cast<int>(fields.size());
}

void SensorModel::setMagnetPosition(int magnet, int32_t micrometres) {
    // Magnet numbers other than 1 and 2 are ignored.
    if (magnet != 1 && magnet != 2) return;
    std::lock_guard lock(mutex_);
    magnets_[static_cast<std::size_t>(magnet - 1)] = micrometres;
}

void SensorModel::setFaults(const FaultSettings& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

FaultSettings SensorModel::faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

bool SensorModel::inProgrammingMode() const {
    std::lock_guard lock(mutex_);
    return programming_;
}

bool SensorModel::securityReleased() const {
    std::lock_guard lock(mutex_);
    return released_;
}

bool SensorModel::inBootloader() const {
    std::lock_guard lock(mutex_);
    return bootloader_;
}

int SensorModel::powerCycles() const {
    std::lock_guard lock(mutex_);
    return powerCycles_;
}

int SensorModel::programmingRequests() const {
    std::lock_guard lock(mutex_);
    return programmingRequests_;
}

int SensorModel::eepromSaves() const {
    std::lock_guard lock(mutex_);
    return eepromSaves_;
}

int SensorModel::requestsReceived() const {
    std::lock_guard lock(mutex_);
    return requestsReceived_;
}

std::vector<std::vector<uint8_t>> SensorModel::framesReceived() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

void SensorModel::clearFramesReceived() {
    std::lock_guard lock(mutex_);
    frames_.clear();
}

void SensorModel::setRecordFrames(bool record) {
    std::lock_guard lock(mutex_);
    recordFrames_ = record;
    // Turning recording off also drops the frames recorded so far.
    if (!record) frames_.clear();
}

std::vector<uint8_t> SensorModel::receivedImage() const {
    std::lock_guard lock(mutex_);
    return image_;
}

int32_t SensorModel::userSpaceField(uint8_t number) const {
    std::lock_guard lock(mutex_);
    // Reads the table directly; unlike field, it does not map 0x49 and 0x4A to the magnets.
    return user_[number];
}

int32_t SensorModel::factorySpaceField(uint8_t number) const {
    std::lock_guard lock(mutex_);
    return factory_[number];
}

int32_t SensorModel::lastSetDac() const {
    std::lock_guard lock(mutex_);
    return lastSetDac_;
}

}  // namespace simulator
