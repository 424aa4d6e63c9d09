#pragma once
// One value to write to one field: what an "Apply Changes" and the tool's
// set commands hand to the write-and-store sequence, in order.
#include <cstdint>

namespace sensorlink {

struct FieldWrite {
    uint8_t field = 0;
    int32_t value = 0;
    bool operator==(const FieldWrite&) const = default;
};

}  // namespace sensorlink
