#pragma once
// One piece of work for the sensor device's worker, as a value: what to do
// and its argument. The device keeps the pending one; the request runner
// queues them for its owners.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "sensorlink/download_watch.h"

namespace sensorlink {

struct DeviceRequest {
    // ConfirmInStep: the line must stay quiet for a byte time and the
    // sensor's turnaround; bytes that come are an owed reply still arriving,
    // and the request fails as out of step. A run of exchanges ends with it
    // before its values are trusted (sensorlink/in_step_pass.h).
    // ReadMagnets: one cycle of the magnet reading (both positions into the
    // field table and the device's magnet positions).
    enum class Kind { Read, Write, BringOnline, CyclePower, DownloadFirmware, ConfirmInStep, ReadMagnets };
    using Clock = std::chrono::steady_clock;
    // A bring-online's attempts (power cycle, then programming frames) by default.
    static constexpr int kDefaultAttempts = 3;

    Kind kind = Kind::Read;
    uint8_t field = 0;   // Read, Write
    int32_t value = 0;   // Write: put into the field table just before the post
    int attempts = -1;   // BringOnline: -1 means kDefaultAttempts
    std::string path;    // DownloadFirmware: the firmware image
    std::shared_ptr<DownloadWatch> watch;  // DownloadFirmware: shared with the asker (progress, cancel); may be null
    // Write: how long the sensor may take to answer; 0 takes the field's own
    // reply time (a command's from the field catalogue, else the default).
    uint32_t replyTimeMs = 0;
    // How many times the request goes out in all while it fails; 0 takes
    // the owner's policy (sensorlink/request_policy.h).
    int tries = 0;
    // Set by the request runner: the worker serves the request no sooner
    // (the rest its owner's policy gives the sensor). Never set by callers.
    Clock::time_point restUntil{};

    static DeviceRequest read(uint8_t field) { return of(Kind::Read, field); }
    static DeviceRequest write(uint8_t field, int32_t value) {
        DeviceRequest r = of(Kind::Write, field);
        r.value = value;
        return r;
    }
    // The attempts a bring-online makes: -1 is the default.
    int bringOnlineAttempts() const { return attempts == -1 ? kDefaultAttempts : std::max(attempts, 0); }
    static DeviceRequest bringOnline(int attempts) {
        DeviceRequest r = of(Kind::BringOnline);
        r.attempts = attempts;
        return r;
    }
    static DeviceRequest confirmInStep() { return of(Kind::ConfirmInStep); }
    static DeviceRequest cyclePower() { return of(Kind::CyclePower); }
    static DeviceRequest readMagnets() { return of(Kind::ReadMagnets); }
    static DeviceRequest downloadFirmware(std::string path, std::shared_ptr<DownloadWatch> watch = {}) {
        DeviceRequest r = of(Kind::DownloadFirmware);
        r.path = std::move(path);
        r.watch = std::move(watch);
        return r;
    }

    // The same request with its reply time, or its tries, set.
    DeviceRequest withReplyTime(uint32_t milliseconds) const {
        DeviceRequest r = *this;
        r.replyTimeMs = milliseconds;
        return r;
    }
    DeviceRequest withTries(int count) const {
        DeviceRequest r = *this;
        r.tries = count;
        return r;
    }

private:
    static DeviceRequest of(Kind kind, uint8_t field = 0) {
        DeviceRequest r;
        r.kind = kind;
        r.field = field;
        return r;
    }
};

}  // namespace sensorlink
