/*
 * Simulates a serial port inside the process: write passes the PC's bytes through a LinePacer into
 * the model and queues the reply bytes with their due times, and read hands them out once due,
 * keeping the interval and total read timeouts. Every operation runs under the Wire's mutex, which
 * the Controller shares to disconnect the line, inspect writes, timeouts and purges, or wait until
 * a read blocks. A disconnect makes reads, writes, purges and RTS changes fail with EIO.
 */
#include "simulator/in_process_line.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "in_process_wire.h"
#include "line_pacer.h"

namespace simulator {

namespace {
constexpr uint32_t kMaxDword = std::numeric_limits<uint32_t>::max();
}

// Kept per line across calls: the pacer remembers when input and output are next free, and the
// deque holds reply bytes in due-time order.
struct InProcessLine::Incoming {
    explicit Incoming(bool lineTiming) : pacer(lineTiming) {}
    LinePacer pacer;
    std::deque<TimedByte> bytes;  // ordered by arrival time
    bool cancelled = false;
};

std::shared_ptr<InProcessLine::Wire> InProcessLine::makeWire(std::string name) {
    return std::make_shared<Wire>(std::move(name));
}

InProcessLine::InProcessLine(std::shared_ptr<SensorModel> model, bool lineTiming)
    : InProcessLine(std::move(model), makeWire("in-process sensor line"), lineTiming) {}

InProcessLine::InProcessLine(std::shared_ptr<SensorModel> model, std::shared_ptr<Wire> wire, bool lineTiming)
    : model_(std::move(model)),
      wire_(std::move(wire)),
      incoming_(std::make_unique<Incoming>(lineTiming)),
      lineTiming_(lineTiming) {}

InProcessLine::~InProcessLine() = default;

// The pacer's byte time is fixed, so line settings and buffer sizes are accepted and change
// nothing.
int InProcessLine::applySettings(const platform::LineSettings&) { return 0; }

double InProcessLine::byteTimeMs() const {
    return lineTiming_ ? std::chrono::duration<double, std::milli>(kByteTime).count() : 0.0;
}

int InProcessLine::setBufferSizes(std::size_t, std::size_t) { return 0; }

int InProcessLine::setTimeouts(const platform::CommTimeouts& timeouts) {
    std::lock_guard lock(wire_->mutex);
    wire_->timeouts = timeouts;
    return 0;
}

int InProcessLine::purge() {
    std::lock_guard lock(wire_->mutex);
    if (wire_->disconnected) return EIO;
    // Only what has already arrived is thrown away; a reply still on its way
    // arrives after the purge, as it would on a real line.
    const auto now = LineClock::now();
    auto& bytes = incoming_->bytes;
    while (!bytes.empty() && bytes.front().due <= now) bytes.pop_front();
    // The model also forgets a partly received frame, so bytes written after the purge begin a new
    // frame.
    model_->discardPartialFrame();
    ++wire_->purges;
    return 0;
}

int InProcessLine::setRts(bool high) {
    std::lock_guard lock(wire_->mutex);
    if (wire_->disconnected) return EIO;
    model_->setRts(high);
    return 0;
}

int InProcessLine::write(const uint8_t* data, std::size_t n, std::size_t& written) {
    written = 0;
    std::lock_guard lock(wire_->mutex);
    if (incoming_->cancelled) return ECANCELED;
    if (wire_->disconnected) return EIO;
    wire_->writes.emplace_back(data, data + n);
    std::vector<TimedByte> replies;
    // The pacer delays these bytes behind any still on the line and stamps the replies with
    // nondecreasing due times, so appending keeps the deque ordered.
    incoming_->pacer.feed(*model_, data, n, LineClock::now(), replies);
    incoming_->bytes.insert(incoming_->bytes.end(), replies.begin(), replies.end());
    written = n;
    // Only new reply bytes wake a blocked read early; a write that caused none leaves it waiting.
    if (!replies.empty()) wire_->changed.notify_all();
    return 0;
}

int InProcessLine::read(uint8_t* buffer, std::size_t n, std::size_t& received) {
    using std::chrono::milliseconds;
    received = 0;
    std::unique_lock lock(wire_->mutex);
    // Timeouts are copied once, so a setTimeouts call during the wait applies only to the next
    // read.
    const platform::CommTimeouts t = wire_->timeouts;
    const auto start = LineClock::now();
    // Interval MAXDWORD with both totals 0: return at once with what is there.
    const bool returnAtOnce = t.readInterval == kMaxDword && t.readTotalMultiplier == 0 && t.readTotalConstant == 0;
    const bool totalUsed = t.readTotalMultiplier != 0 || t.readTotalConstant != 0;
    const bool intervalUsed = t.readInterval != 0 && !returnAtOnce;
    // Example: constant 100 and multiplier 10 reading n = 8 put the total deadline 180 ms after
    // the start; the sums are taken in 64 bits.
    const auto totalDeadline =
        start + milliseconds(uint64_t{t.readTotalConstant} + uint64_t{t.readTotalMultiplier} * n);
    const auto interval = milliseconds(t.readInterval);
    LineClock::time_point lastArrival{};
    auto& bytes = incoming_->bytes;

    for (;;) {
        if (incoming_->cancelled) return ECANCELED;
        if (wire_->disconnected) return EIO;
        const auto now = LineClock::now();
        while (received < n && !bytes.empty() && bytes.front().due <= now) {
            // A byte counts from when it arrived, or from the read's start if
            // it was already waiting; one that came after the read had timed
            // out stays for the next read.
            const auto arrived = std::max(bytes.front().due, start);
            // Returning here leaves that byte queued; every timeout ends with 0 and the count in
            // received.
            if (totalUsed && arrived > totalDeadline) return 0;
            // With interval 20 ms, a byte arriving 25 ms after the previous one ends the read and
            // stays for the next.
            if (intervalUsed && received > 0 && arrived - lastArrival > interval) return 0;
            buffer[received++] = bytes.front().byte;
            bytes.pop_front();
            lastArrival = arrived;
        }
        if (received == n || returnAtOnce) return 0;

        // With no total and nothing received yet, the deadline stays at max and the read waits
        // until a byte is due, or the line is cancelled or disconnected.
        auto deadline = LineClock::time_point::max();
        if (totalUsed) deadline = totalDeadline;
        if (intervalUsed && received > 0) deadline = std::min(deadline, lastArrival + interval);
        if (now >= deadline) return 0;
        // Waking at the next byte's due time is needed because writes notify when they queue
        // bytes, not when those bytes fall due.
        const auto wakeAt = bytes.empty() ? deadline : std::min(deadline, bytes.front().due);
        // Counting before waiting lets waitForBlockedRead see a parked read; the count drops after
        // each wake-up.
        ++wire_->blockedReads;
        wire_->readBlocked.notify_all();
        if (wakeAt == LineClock::time_point::max())
            wire_->changed.wait(lock);
        else
            wire_->changed.wait_until(lock, wakeAt);
        --wire_->blockedReads;
    }
}

// Nothing clears the flag, so every later read and write of this line fails with ECANCELED.
void InProcessLine::cancel() {
    std::lock_guard lock(wire_->mutex);
    incoming_->cancelled = true;
    wire_->changed.notify_all();
}

std::string InProcessLine::devicePath() const { return wire_->name; }

InProcessLine::Controller InProcessLine::controller() const { return Controller{wire_}; }

void InProcessLine::Controller::disconnect() {
    std::lock_guard lock(wire->mutex);
    wire->disconnected = true;
    wire->changed.notify_all();
}

// No notification is needed: a read woken by the disconnect has already returned EIO.
void InProcessLine::Controller::reconnect() {
    std::lock_guard lock(wire->mutex);
    wire->disconnected = false;
}

bool InProcessLine::Controller::connected() const {
    std::lock_guard lock(wire->mutex);
    return !wire->disconnected;
}

// True once a read is waiting, false after timeoutMs.
bool InProcessLine::Controller::waitForBlockedRead(int timeoutMs) const {
    std::unique_lock lock(wire->mutex);
    return wire->readBlocked.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return wire->blockedReads > 0; });
}

std::vector<std::vector<uint8_t>> InProcessLine::Controller::writes() const {
    std::lock_guard lock(wire->mutex);
    return wire->writes;
}

void InProcessLine::Controller::clearWrites() {
    std::lock_guard lock(wire->mutex);
    wire->writes.clear();
}

platform::CommTimeouts InProcessLine::Controller::timeouts() const {
    std::lock_guard lock(wire->mutex);
    return wire->timeouts;
}

int InProcessLine::Controller::purges() const {
    std::lock_guard lock(wire->mutex);
    return wire->purges;
}

}  // namespace simulator
