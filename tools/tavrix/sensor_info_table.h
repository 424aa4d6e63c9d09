#pragma once
// The sensor information as the sensor information view shows it: the nine
// fields it reads, in its order, decoded into labelled rows with units.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sensorlink/sensor_info.h"

namespace tavrix {

// The fields in the order they are read.
constexpr std::array<uint8_t, 9> kSensorInfoFields = {0x1D, 0x0A, 0x16, 0x19, 0x47, 0x1A, 0x1B, 0x1C, 0x1E};

// The values read, index by index with kSensorInfoFields.
using SensorInfoValues = std::array<int32_t, kSensorInfoFields.size()>;

struct InfoRow {
    std::string label;
    std::string value;
    std::string unit;
};

struct SensorInfoTables {
    std::vector<InfoRow> outputs;  // the four output rows
    std::vector<InfoRow> sensor;   // the eight sensor rows
};

SensorInfoTables sensorInfoTables(const SensorInfoValues& values, sensorlink::LengthUnit unit);

// Both tables under their titles, with column headings, columns aligned.
std::string renderSensorInfo(const SensorInfoTables& tables);

}  // namespace tavrix
