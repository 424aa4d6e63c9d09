#pragma once
// What a station is doing now, as the table station_states (run-records.sql)
// holds it: one row a station, replaced whole by one atomic statement, so
// that stations sharing the database never see half a state. Values are
// bound, never written into the statements. Call on the thread that owns
// the connection.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "basekit/sql_connection.h"

namespace host {

inline constexpr const char* kStationRunning = "running";
inline constexpr const char* kStationIdle = "idle";

struct StationState {
    std::string station;
    std::string method;
    std::optional<std::string> serialNumber;
    std::optional<std::string> segment;  // the section running; none when idle
    std::string state;                   // kStationRunning or kStationIdle
    std::string updated;                 // ISO 8601 UTC with milliseconds
};

// Replaces the station's row; empty, or why the database refused it.
std::optional<std::string> writeStationState(SQLConnection& connection, const StationState& state);

// Every station's row, ordered by station; or why the table could not be read.
std::variant<std::vector<StationState>, std::string> readStationStates(SQLConnection& connection);

}  // namespace host
