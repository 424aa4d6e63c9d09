/*
 * Reads run records back from the run_records and run_warnings tables. runsWhere serves both
 * lookups, by serial number and by record id. It runs one query for the runs and a second for
 * their warnings, and joins the two in memory by record id. yieldByStationAndMethod counts
 * outcomes per station and method under the filter built by whereOf and adds the first-pass
 * counts. It then attaches each group's most frequent warnings. Every function returns the first
 * error message of the connection, a cursor or a RecordRow instead of a partial result.
 */
#include "run_record_queries.h"

#include <map>

#include "record_row.h"

namespace host {
namespace {

// The WHERE clause of the filter over run_records (as `r`), with its values.
std::string whereOf(const YieldFilter& filter, std::vector<SQLParameter>& values) {
    // "1 = 1" lets each optional condition be appended with AND, whether or not it is the first.
    // Each placeholder and its value are added together, so the values stay in the order of the
    // ?s. A YYYY-MM-DD date is a prefix of that day's ISO timestamps and sorts before each of
    // them, so ">=" selects runs from that day on.
    std::string where = " WHERE 1 = 1";
    if (filter.since) {
        where += " AND r.started >= ?";
        values.emplace_back(*filter.since);
    }
    if (filter.station) {
        where += " AND r.station = ?";
        values.emplace_back(*filter.station);
    }
    if (filter.method) {
        where += " AND r.method_name = ?";
        values.emplace_back(*filter.method);
    }
    return where;
}

using GroupKey = std::pair<std::string, std::string>;

}  // namespace

namespace {

// The runs whose column `key` (record_id or serial_number) holds `value`,
// newest first, with their warnings.
std::variant<std::vector<RunOfSensor>, std::string> runsWhere(SQLConnection& connection, const char* key,
                                                              const std::string& value) {
    std::vector<RunOfSensor> runs;
    std::map<std::string, std::size_t> byId;
    {
        // Only the value is bound; `key` is spliced into the statement as text, and this file
        // passes only the fixed names serial_number and record_id. Runs with the same start time
        // are ordered by record_id, so the order does not vary between calls.
        auto rows = connection.openFromCommand(
            "SELECT record_id, station, method_name, method_file, serial_number, specimen, started, ended, outcome, "
            "test_status, failed_segment, firmware_before, firmware_after FROM run_records "
            "WHERE " + std::string(key) + " = ? ORDER BY started DESC, record_id DESC",
            {value});
        if (!rows) return connection.getErrorMessage();
        while (rows->readRow() == 1) {
            RecordRow row(*rows);
            RunOfSensor run;
            run.id = row.text("record_id");
            run.station = row.text("station");
            run.method = row.text("method_name");
            run.methodFile = row.text("method_file");
            run.serialNumber = row.text("serial_number");
            run.specimen = row.text("specimen");
            run.started = row.text("started");
            run.ended = row.text("ended");
            run.outcome = row.text("outcome");
            run.testStatus = row.number("test_status");
            run.failedSegment = row.optionalText("failed_segment");
            run.firmwareBefore = row.optionalText("firmware_before");
            run.firmwareAfter = row.optionalText("firmware_after");
            if (!row.error().empty()) return row.error();
            // byId maps a record id to its index in `runs`, so the second query can attach its
            // warnings.
            byId[run.id] = runs.size();
            runs.push_back(std::move(run));
        }
        if (!rows->getErrorMessage().empty()) return rows->getErrorMessage();
    }
    // Uses the same condition through a join to run_records. Ordering by ordinal keeps each run's
    // warnings in the order they were stored.
    auto rows = connection.openFromCommand(
        "SELECT w.record_id, w.warning FROM run_warnings w JOIN run_records r ON r.record_id = w.record_id "
        "WHERE r." + std::string(key) + " = ? ORDER BY w.record_id, w.ordinal",
        {value});
    if (!rows) return connection.getErrorMessage();
    while (rows->readRow() == 1) {
        RecordRow row(*rows);
        const std::string id = row.text("record_id");
        const std::string warning = row.text("warning");
        if (!row.error().empty()) return row.error();
        // A warning whose record was not among the runs read is skipped.
        if (auto found = byId.find(id); found != byId.end()) runs[found->second].warnings.push_back(warning);
    }
    return runs;
}

}  // namespace

std::variant<std::vector<RunOfSensor>, std::string> runsOfSerialNumber(SQLConnection& connection,
                                                                       const std::string& serialNumber) {
    return runsWhere(connection, "serial_number", serialNumber);
}

// Reuses the lookup by record_id and returns the first run found, or an empty optional when there
// is none.
std::variant<std::optional<RunOfSensor>, std::string> runOfRecordId(SQLConnection& connection,
                                                                    const std::string& recordId) {
    auto runs = runsWhere(connection, "record_id", recordId);
    if (auto* failure = std::get_if<std::string>(&runs)) return *failure;
    auto& found = std::get<std::vector<RunOfSensor>>(runs);
    if (found.empty()) return std::optional<RunOfSensor>();
    return std::optional<RunOfSensor>(std::move(found.front()));
}

std::variant<std::vector<StationYield>, std::string> yieldByStationAndMethod(SQLConnection& connection,
                                                                             const YieldFilter& filter) {
    std::vector<StationYield> groups;
    std::map<GroupKey, std::size_t> byKey;
    std::vector<SQLParameter> values;
    // One WHERE clause and one list of values serve both the counting query and the warning query,
    // since both name run_records as r.
    const std::string where = whereOf(filter, values);
    {
        // runs counts every row, and each sum counts one outcome. A stored outcome other than the
        // three is counted only in runs.
        auto rows = connection.openFromCommand(
            "SELECT r.station, r.method_name, count(*) AS runs, "
            "sum(CASE WHEN r.outcome = 'passed' THEN 1 ELSE 0 END) AS passed, "
            "sum(CASE WHEN r.outcome = 'failed' THEN 1 ELSE 0 END) AS failed, "
            "sum(CASE WHEN r.outcome = 'interrupted' THEN 1 ELSE 0 END) AS interrupted "
            "FROM run_records r" + where + " GROUP BY r.station, r.method_name ORDER BY r.station, r.method_name",
            values);
        if (!rows) return connection.getErrorMessage();
        while (rows->readRow() == 1) {
            RecordRow row(*rows);
            StationYield group;
            group.station = row.text("station");
            group.method = row.text("method_name");
            group.runs = row.whole("runs");
            group.passed = row.whole("passed");
            group.failed = row.whole("failed");
            group.interrupted = row.whole("interrupted");
            if (!row.error().empty()) return row.error();
            // byKey lets the first-pass step and the warning step find a group by its station and
            // method.
            byKey[{group.station, group.method}] = groups.size();
            groups.push_back(std::move(group));
        }
    }
    {
        FirstPassWindow window;
        window.from = filter.since;
        window.station = filter.station;
        window.method = filter.method;
        auto firsts = firstPassesByStationAndMethod(connection, window);
        if (auto* failure = std::get_if<std::string>(&firsts)) return *failure;
        for (const StationMethodFirstPasses& first : std::get<std::vector<StationMethodFirstPasses>>(firsts)) {
            // A first run in the window is a run in the window: its group is there.
            if (auto found = byKey.find({first.station, first.method}); found != byKey.end()) {
                groups[found->second].serialNumbers = first.count.serialNumbers;
                groups[found->second].firstPassed = first.count.firstPassed;
            }
        }
    }
    // Within a group, rows come most frequent first, with ties ordered by warning text. The first
    // kTopWarnings rows of a group are therefore its top warnings.
    auto rows = connection.openFromCommand(
        "SELECT r.station, r.method_name, w.warning, count(*) AS times FROM run_warnings w "
        "JOIN run_records r ON r.record_id = w.record_id" + where +
            " GROUP BY r.station, r.method_name, w.warning ORDER BY r.station, r.method_name, times DESC, w.warning",
        values);
    if (!rows) return connection.getErrorMessage();
    while (rows->readRow() == 1) {
        RecordRow row(*rows);
        const GroupKey key{row.text("station"), row.text("method_name")};
        std::string warning = row.text("warning");
        const long times = row.whole("times");
        if (!row.error().empty()) return row.error();
        auto found = byKey.find(key);
        // A warning row without a counted group is skipped.
        if (found == byKey.end()) continue;
        auto& top = groups[found->second].topWarnings;
        // Later rows of a full group are still read from the cursor but dropped.
        if (top.size() < kTopWarnings) top.emplace_back(std::move(warning), times);
    }
    return groups;
}

}  // namespace host
