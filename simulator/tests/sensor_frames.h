#pragma once
// Request and reply frames of the sensor protocol, and a shortcut that sends
// one request to a model and joins the bytes of its replies.
#include <cstdint>
#include <vector>

#include "simulator/sensor_model.h"

namespace simulator::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes getRequest(uint8_t field) { return {0x52, field, 0x0D}; }

inline Bytes setRequest(uint8_t field, uint32_t value) {
    return {0x57, field, static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value), 0x0D};
}

inline Bytes valueReply(uint32_t value) {
    return {0x06, static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value), 0x0D};
}

inline const Bytes kAckReply{0x06, 0x0D};
inline const Bytes kNakReply{0x15, 0x0D};
inline const Bytes kNoReply{};

inline Bytes programmingRequest() { return setRequest(0x40, SensorModel::kProgrammingValue); }

inline Bytes replyTo(SensorModel& model, const Bytes& request) {
    Bytes joined;
    for (const auto& reply : model.receive(request.data(), request.size()))
        joined.insert(joined.end(), reply.bytes.begin(), reply.bytes.end());
    return joined;
}

// Programming mode, and the security release when asked for.
inline void bringOnline(SensorModel& model, bool release) {
    replyTo(model, programmingRequest());
    if (release) replyTo(model, setRequest(0x41, SensorModel::kSecurityCode));
}

inline void powerCycle(SensorModel& model) {
    model.setRts(true);
    model.setRts(false);
}

}  // namespace simulator::testing
