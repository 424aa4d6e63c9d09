#pragma once
// One piece of work for the sensor device's worker, as a value: what to do
// and its argument. The device keeps the pending one; the request runner
// queues them for its owners.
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
    enum class Kind { Read, Write, BringOnline, CyclePower, DownloadFirmware, ConfirmInStep };

    Kind kind = Kind::Read;
    uint8_t field = 0;   // Read, Write
    int32_t value = 0;   // Write: put into the field table just before the post
    int attempts = -1;   // BringOnline: -1 means the default of 3
    std::string path;    // DownloadFirmware: the firmware image
    std::shared_ptr<DownloadWatch> watch;  // DownloadFirmware: shared with the asker (progress, cancel); may be null

    static DeviceRequest read(uint8_t field) { return {Kind::Read, field, 0, -1, {}, {}}; }
    static DeviceRequest write(uint8_t field, int32_t value) { return {Kind::Write, field, value, -1, {}, {}}; }
    static DeviceRequest bringOnline(int attempts) { return {Kind::BringOnline, 0, 0, attempts, {}, {}}; }
    static DeviceRequest confirmInStep() { return {Kind::ConfirmInStep, 0, 0, -1, {}, {}}; }
    static DeviceRequest cyclePower() { return {Kind::CyclePower, 0, 0, -1, {}, {}}; }
    static DeviceRequest downloadFirmware(std::string path, std::shared_ptr<DownloadWatch> watch = {}) {
        return {Kind::DownloadFirmware, 0, 0, -1, std::move(path), std::move(watch)};
    }
};

}  // namespace sensorlink
