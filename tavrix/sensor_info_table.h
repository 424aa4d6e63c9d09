#pragma once
// The sensor information as the sensor information view shows it: the nine
// fields of sensorlink's table, read in its order and decoded into labelled
// rows with units, then rendered as text.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sensorlink/sensor_info.h"

namespace tavrix {

// The values read, step by step (sensorlink::info::fieldOfStep).
using SensorInfoValues = std::array<int32_t, sensorlink::info::kSteps>;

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
