/*
 * Reads the station window's data from the run-record tables: the newest runs at a station, and
 * today's first-pass yield per local hour. readStationHistory runs the two reads in turn on the
 * caller's connection. It stops at the first failure and says which read failed.
 * readStationHistoryFromRegistry opens the registry's database and reads for the registry's
 * station.
 */
#include "station_history.h"

#include "production_database.h"

namespace host {
namespace {

// The runs as the list shows them; the index on (station, method_name,
// started) serves the station's runs in time order.
std::variant<std::vector<StationRun>, std::string> lastRunsOf(SQLConnection& connection, const std::string& station) {
    // Ordering by record_id after started settles ties between runs that started at the same
    // instant, so the order is stable; the station and the row limit are both bound parameters.
    return listedRunsOf(connection,
                        "SELECT record_id, station, method_name, serial_number, started, outcome, failed_segment "
                        "FROM run_records WHERE station = ? ORDER BY started DESC, record_id DESC LIMIT ?",
                        {station, static_cast<long long>(kStationRunsShown)});
}

// Today's first runs at the station with the method, per local hour.
std::variant<std::vector<HourYield>, std::string> todayByHourOf(SQLConnection& connection, const std::string& station,
                                                                const std::string& method,
                                                                std::chrono::system_clock::time_point now) {
    // now is converted to milliseconds since the epoch; the two bounds returned for the local day
    // holding it become the yield query's from and until.
    const auto [midnight, nextMidnight] = storedBoundsOfLocalDay(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    return firstPassesByLocalHour(connection,
                                  {.from = midnight, .until = nextMidnight, .station = station, .method = method});
}

}  // namespace

std::variant<StationHistory, std::string> readStationHistory(SQLConnection& connection, const std::string& station,
                                                             const std::string& method,
                                                             std::chrono::system_clock::time_point now) {
    StationHistory history;
    // The runs are read first; a failure there returns without reading the yield, and the text
    // names the station.
    auto runs = lastRunsOf(connection, station);
    if (auto* failure = std::get_if<std::string>(&runs))
        return "cannot read the last runs of station " + station + ": " + *failure;
    history.lastRuns = std::move(std::get<std::vector<StationRun>>(runs));
    auto hours = todayByHourOf(connection, station, method, now);
    if (auto* failure = std::get_if<std::string>(&hours))
        return "cannot read today's first-pass yield of " + method + " at station " + station + ": " + *failure;
    // Both parts are filled only when both reads succeed; any failure returns text instead of a
    // partial history.
    history.todayByHour = std::move(std::get<std::vector<HourYield>>(hours));
    return history;
}

std::variant<StationHistory, std::string> readStationHistoryFromRegistry(const std::string& method,
                                                                         std::chrono::system_clock::time_point now) {
    const ProductionDatabase database = productionDatabaseFromRegistry();
    SQLConnection connection;
    // A failure to open the database, or to find its tables, is returned as that error's message,
    // and nothing is read.
    if (auto error = openWithTables(connection, database)) return error->message;
    return readStationHistory(connection, stationName(), method, now);
}

}  // namespace host
