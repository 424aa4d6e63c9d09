#pragma once
// The first-pass yield, read from the run-record tables: the one definition
// that `tavrix-host yield` and the station window's chart share.
//
// A serial number's first run is its earliest run with a verdict ("passed"
// or "failed"; an interrupted run is no verdict on the sensor) at a station
// with a method, over all time; of two such runs that started at the same
// time the one with the lower record id is first. The serial number counts
// in the window, and in the hour, in which that first run started, and in no
// other: a sensor that failed yesterday and passed today is not counted
// today at all. Records without a serial number count in no yield.
//
// The property is stored: run_records.first_run is 1 for a first run, 0 for
// a later run with a verdict and NULL for a run without a verdict or serial
// number, so that a window's yield reads only its first runs through an
// index. markFirstRuns sets it for every run (`db upgrade`), markFirstRunOf
// keeps it right as each record is stored, whatever order the records come
// in (a spooled run may be older than runs stored before it).
//
// Values are bound, never written into the statements. Call on the thread
// that owns the connection.
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "basekit/sql_connection.h"

namespace host {

// The column that holds the mark, as the catalogue names it.
inline constexpr const char* kFirstRunTable = "run_records";
inline constexpr const char* kFirstRunColumn = "first_run";

// Sets first_run of every run from its definition, one statement per
// station and method; empty, or why not. Call inside the transaction that
// adds the column.
std::optional<std::string> markFirstRuns(SQLConnection& connection);

// In the transaction that has just inserted a run of that station, method
// and serial number (none: no serial number, nothing to mark), with
// first_run NULL: marks the runs of that key again, so that the new one
// is first when it comes before the key's first run, which then is not.
// Empty, or why not (then the caller rolls back). The unique index on the
// key's first run refuses a second first run that another session stored
// meanwhile, so that a race is a refused record, never two first runs.
std::optional<std::string> markFirstRunOf(SQLConnection& connection, const std::optional<std::string>& serialNumber,
                                          const std::string& station, const std::string& method);

struct FirstPassCount {
    long serialNumbers = 0;  // serial numbers whose first run falls in the window (or hour)
    long firstPassed = 0;    // of those, the ones whose first run passed

    // firstPassed / serialNumbers, 0 to 1; none without serial numbers.
    std::optional<double> firstPassYield() const;
};

// Which first runs count. The bounds compare with the stored start times
// (ISO 8601 UTC texts, which sort as they compare), so a date YYYY-MM-DD
// stands for the start of that day in UTC.
struct FirstPassWindow {
    std::optional<std::string> from;   // first runs started then or later
    std::optional<std::string> until;  // first runs started before it
    std::optional<std::string> station;
    std::optional<std::string> method;
};

// True for a date YYYY-MM-DD that exists, as a window's bounds take it.
bool isRecordDate(const std::string& value);

// The window's conditions over run_records as `r` (" AND r.station = ?"
// and so on, empty for an open window), its values appended in order.
std::string windowConditions(const FirstPassWindow& window, std::vector<SQLParameter>& values);

struct StationMethodFirstPasses {
    std::string station;
    std::string method;
    FirstPassCount count;
};

// Per station and method (ordered by both) that has a first run in the
// window; or why the tables could not be read.
std::variant<std::vector<StationMethodFirstPasses>, std::string> firstPassesByStationAndMethod(
    SQLConnection& connection, const FirstPassWindow& window);

struct HourYield : FirstPassCount {
    int hour = 0;  // local hour of the day (TZ), 0 to 23
};

// The first runs in the window per local hour of their start, summed over
// the stations and methods the window selects; only hours that have one,
// ascending. Or why the tables could not be read (a start time that is not
// ISO 8601 is named).
std::variant<std::vector<HourYield>, std::string> firstPassesByLocalHour(SQLConnection& connection,
                                                                         const FirstPassWindow& window);

// How long a period of firstPassesByPeriod is: a UTC day ("2024-05-02") or a
// UTC hour ("2024-05-02T09"), the leading part of the stored start time.
enum class YieldPeriod { day, hour };

struct PeriodFirstPasses {
    std::string station;
    std::string method;
    std::string period;  // "2024-05-02" or "2024-05-02T09"
    FirstPassCount count;
};

// The first runs in the window per station, method and period of their
// start (ordered by the three); or why the tables could not be read.
std::variant<std::vector<PeriodFirstPasses>, std::string> firstPassesByPeriod(SQLConnection& connection,
                                                                              const FirstPassWindow& window,
                                                                              YieldPeriod period);

// The bounds of the local (TZ) day that holds `msSinceEpoch`, as the records
// store times (ISO 8601 UTC with milliseconds): its midnight, and the next.
std::pair<std::string, std::string> storedBoundsOfLocalDay(long long msSinceEpoch);

}  // namespace host
