#pragma once
// A field the sensor holds with another value than the one it should hold
// (the value written, or a restored file's), found by reading it back; a
// sensor may acknowledge a write and keep its old value. The comparison and
// its words are shared by every read-back: after "Apply Changes", after the
// tool's set commands, after a verified restore.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sensorlink {

using FieldValues = std::map<uint8_t, uint32_t>;

struct FieldDifference {
    uint8_t field = 0;
    uint32_t wanted = 0;  // the value written (or the file's)
    uint32_t held = 0;    // the value the sensor holds
    bool operator==(const FieldDifference&) const = default;
};

// The fields of `order`, in that order, whose value in `held` is not the one
// in `wanted`. A field that either lacks is not compared.
std::vector<FieldDifference> fieldDifferences(const std::vector<uint8_t>& order, const FieldValues& wanted,
                                              const FieldValues& held);

// "field 0x05 (DAC Gain - Chan 1): file 0xAA050505, sensor 0x00010000", where
// `wantedIs` names the wanted value ("file", "written").
std::string fieldDifferenceText(const FieldDifference& difference, std::string_view wantedIs);
// "the sensor holds other values than <than> in 2 of 27 fields"
std::string differencesHeadline(std::string_view than, std::size_t differing, std::size_t compared);

}  // namespace sensorlink
