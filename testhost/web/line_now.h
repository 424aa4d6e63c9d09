#pragma once
// The line now, as the first page of `tavrix-host serve` shows it: every
// station that ran today (local day, TZ) or is running now, with its method,
// what it is doing, its last verdict, its runs today and today's first-pass
// yield (first_pass_yield.h). Call on the thread that owns the connection.
#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "basekit/sql_connection.h"
#include "first_pass_yield.h"
#include "station_state.h"

namespace host {

// A station whose running state was not renewed for this long has stopped
// publishing (a process killed mid-run, a database away from the station).
inline constexpr std::chrono::minutes kStationUnseenAfter{10};

enum class StationActivity { running, idle, unseen };

// "running", "idle", "unseen".
const char* activityText(StationActivity activity);

struct StationNow {
    StationActivity activity = StationActivity::unseen;
    std::optional<std::string> segment;       // running: the section
    std::optional<std::string> serialNumber;  // running: the sensor's
    std::string since;                        // running, idle: when it began (ISO 8601 UTC); unseen: last seen
    long minutesUnseen = 0;                   // unseen: whole minutes since `since` (empty since: 0)
};

// What a station is doing at `nowMs` (ms since the epoch), from its
// published state, or without one from when its last run ended.
StationNow stationNow(const std::optional<StationState>& state, const std::optional<std::string>& lastRunEnded,
                      long long nowMs);

struct LineStation {
    std::string station;
    std::string method;  // the published state's, else the last run's
    StationNow now;
    std::optional<std::string> lastOutcome;  // the last run today: passed, failed or interrupted
    std::optional<std::string> lastEnded;
    long runsToday = 0;
    FirstPassCount firstPassToday;  // over the station's methods
};

// Ordered by station; or why the tables could not be read.
std::variant<std::vector<LineStation>, std::string> readLine(SQLConnection& connection, long long nowMs);

}  // namespace host
