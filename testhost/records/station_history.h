#pragma once
// What the operator's station window shows after each run: the station's
// newest runs, and today's first-pass yield of a method per hour of the day,
// read from the run-record tables (run-records.sql). Values are bound, never
// written into the statements. Call on the thread that owns the connection.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "basekit/sql_connection.h"
#include "first_pass_yield.h"
#include "run_list.h"

namespace host {

// One run record, as the list shows it.
using StationRun = ListedRun;

struct StationHistory {
    std::vector<StationRun> lastRuns;    // the station's newest runs (any method), newest first, at most kStationRunsShown
    std::vector<HourYield> todayByHour;  // only hours that have serials, ascending by hour
};

inline constexpr std::size_t kStationRunsShown = 20;

// Reads both from the open connection. `now` fixes "today" in the local time
// zone (TZ): the yield counts the serial numbers whose first run at this
// station with this method (see first_pass_yield.h) started today, per local
// hour of that start. Returns the history, or why the tables could not be
// read (naming the table or column).
std::variant<StationHistory, std::string> readStationHistory(SQLConnection& connection, const std::string& station,
                                                             const std::string& method,
                                                             std::chrono::system_clock::time_point now);

// Opens the registry's production database on the calling thread and reads
// the history of the registry's station (stationName()). No database named:
// the text of noDatabaseNamedText(); a database without the run-record
// tables: the text of missingTablesText().
std::variant<StationHistory, std::string> readStationHistoryFromRegistry(const std::string& method,
                                                                         std::chrono::system_clock::time_point now);

}  // namespace host
