#pragma once
// What `tavrix-host history` and `tavrix-host yield` read from the
// run-record tables; values from the command line are bound, never written
// into the statements.
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "basekit/sql_connection.h"
#include "first_pass_yield.h"

namespace host {

struct RunOfSensor {
    std::string id;
    std::string station;
    std::string method;
    std::string methodFile;
    std::string serialNumber;
    std::string specimen;
    std::string started;
    std::string ended;
    std::string outcome;
    double testStatus = 0.0;
    std::optional<std::string> failedSegment;
    std::optional<std::string> firmwareBefore;
    std::optional<std::string> firmwareAfter;
    std::vector<std::string> warnings;
};

// Every run of the serial number, newest first (by start time), or why the
// tables could not be read.
std::variant<std::vector<RunOfSensor>, std::string> runsOfSerialNumber(SQLConnection& connection,
                                                                       const std::string& serialNumber);

// The run of that record id, none when there is no such run, or why the
// tables could not be read.
std::variant<std::optional<RunOfSensor>, std::string> runOfRecordId(SQLConnection& connection,
                                                                    const std::string& recordId);

struct YieldFilter {
    std::optional<std::string> since;  // YYYY-MM-DD: runs started on that day (UTC) or later
    std::optional<std::string> station;
    std::optional<std::string> method;
};

// The runs of a station and method in the window, and the first-pass yield
// of the serial numbers whose first run falls in it (first_pass_yield.h).
struct StationYield : FirstPassCount {
    std::string station;
    std::string method;
    long runs = 0;
    long passed = 0;
    long failed = 0;
    long interrupted = 0;
    // The most frequent warnings, most frequent first (at most kTopWarnings).
    std::vector<std::pair<std::string, long>> topWarnings;
};

inline constexpr std::size_t kTopWarnings = 5;

// Per station and method (in that order), the runs the filter selects.
std::variant<std::vector<StationYield>, std::string> yieldByStationAndMethod(SQLConnection& connection,
                                                                             const YieldFilter& filter);

}  // namespace host
