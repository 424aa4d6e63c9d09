/*
 * Builds the line's current view. readLine gathers today's runs, then the published station
 * states, then today's first-pass counts into one map keyed by station name. Only after that does
 * it ask stationNow what each station is doing, from its state if it has one and otherwise from
 * its last run's end. stationNow turns a running state that is stale, unparseable or of an unknown
 * kind into unseen, with the minutes counted by unseenSince. The map's key order becomes the order
 * of the returned line.
 */
#include "line_now.h"

#include <QDateTime>

#include <map>

#include "record_row.h"

namespace host {
namespace {

// Stored times are ISO 8601 with milliseconds; anything else gives no value, and callers treat
// that as an unknown time.
std::optional<long long> msOf(const std::string& stored) {
    const QDateTime time = QDateTime::fromString(QString::fromStdString(stored), Qt::ISODateWithMs);
    if (!time.isValid()) return std::nullopt;
    return time.toMSecsSinceEpoch();
}

StationNow unseenSince(const std::optional<std::string>& since, long long nowMs) {
    StationNow now;
    now.activity = StationActivity::unseen;
    now.since = since.value_or(std::string());
    // Minutes are counted only when since parses and lies before nowMs; otherwise minutesUnseen
    // stays 0. For example, since 12:00:00.000 and now 12:25:30.000 give 1530000 ms, which is 25
    // whole minutes.
    if (const auto ms = since ? msOf(*since) : std::nullopt; ms && nowMs > *ms)
        now.minutesUnseen = static_cast<long>((nowMs - *ms) / 60000);
    return now;
}

}  // namespace

const char* activityText(StationActivity activity) {
    switch (activity) {
        case StationActivity::running: return "running";
        case StationActivity::idle: return "idle";
        // unseen, and any value outside the enumeration, falls through to "unseen".
        case StationActivity::unseen: break;
    }
    return "unseen";
}

StationNow stationNow(const std::optional<StationState>& state, const std::optional<std::string>& lastRunEnded,
                      long long nowMs) {
    if (!state) return unseenSince(lastRunEnded, nowMs);
    // An idle state holds however old its update is; only a running state ages.
    if (state->state == kStationIdle) {
        StationNow now;
        now.activity = StationActivity::idle;
        now.since = state->updated;
        return now;
    }
    const auto updated = msOf(state->updated);
    const long long unseenAfterMs = std::chrono::milliseconds(kStationUnseenAfter).count();
    // A running state becomes unseen once its update is more than 600000 ms old: updated at
    // 12:00:00.000 and now 12:10:00.000 is still running, but 12:10:00.001 is not. A state that is
    // neither idle nor running, or whose time does not parse, is unseen too.
    if (state->state != kStationRunning || !updated || nowMs - *updated > unseenAfterMs)
        return unseenSince(state->updated, nowMs);
    StationNow now;
    now.activity = StationActivity::running;
    now.segment = state->segment;
    now.serialNumber = state->serialNumber;
    now.since = state->updated;
    return now;
}

std::variant<std::vector<LineStation>, std::string> readLine(SQLConnection& connection, long long nowMs) {
    // Today is the half-open range from local midnight to the next midnight, and it is compared
    // against started below.
    const auto [midnight, nextMidnight] = storedBoundsOfLocalDay(nowMs);
    std::map<std::string, LineStation> stations;
    // Today's runs in time order (the index on started): the last one of a
    // station is its last verdict.
    {
        auto rows = connection.openFromCommand(
            "SELECT station, method_name, ended, outcome FROM run_records WHERE started >= ? AND started < ? "
            "ORDER BY started, record_id",
            {midnight, nextMidnight});
        if (!rows) return connection.getErrorMessage();
        // readRow gives 1 for each row, and any other value ends the loop; the rows' error message
        // below tells a failure from the plain end.
        while (rows->readRow() == 1) {
            RecordRow row(*rows);
            const std::string station = row.text("station");
            LineStation& line = stations[station];
            line.station = station;
            line.method = row.text("method_name");
            line.lastEnded = row.text("ended");
            line.lastOutcome = row.text("outcome");
            ++line.runsToday;
            // A column that could not be read is reported after the row's fields are taken, and it
            // ends the whole read.
            if (!row.error().empty()) return row.error();
        }
        if (!rows->getErrorMessage().empty()) return rows->getErrorMessage();
    }
    auto states = readStationStates(connection);
    if (auto* failure = std::get_if<std::string>(&states)) return *failure;
    std::map<std::string, StationState> stateOf;
    for (StationState& state : std::get<std::vector<StationState>>(states)) {
        // A station that has not run today shows only while it runs.
        if (state.updated >= midnight || state.state == kStationRunning) {
            LineStation& line = stations[state.station];
            line.station = state.station;
            line.method = state.method;
        }
        // Every state is kept for stationNow, including states of stations left off the line.
        stateOf.emplace(state.station, std::move(state));
    }
    auto firsts = firstPassesByStationAndMethod(
        connection, {.from = midnight, .until = nextMidnight, .station = std::nullopt, .method = std::nullopt});
    if (auto* failure = std::get_if<std::string>(&firsts)) return *failure;
    for (const StationMethodFirstPasses& first : std::get<std::vector<StationMethodFirstPasses>>(firsts)) {
        // Counts go only to stations already on the line, summed over all of their methods.
        if (auto found = stations.find(first.station); found != stations.end()) {
            found->second.firstPassToday.serialNumbers += first.count.serialNumbers;
            found->second.firstPassToday.firstPassed += first.count.firstPassed;
        }
    }
    std::vector<LineStation> line;
    for (auto& [name, station] : stations) {
        const auto state = stateOf.find(name);
        // Without a state, the last run's end decides how long the station has been unseen.
        station.now = stationNow(state == stateOf.end() ? std::nullopt : std::optional(state->second),
                                 station.lastEnded, nowMs);
        line.push_back(std::move(station));
    }
    return line;
}

}  // namespace host
