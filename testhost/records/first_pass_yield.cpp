#include "first_pass_yield.h"

#include <QDateTime>

#include <map>

#include "record_row.h"

namespace host {
namespace {

// Marks the first runs among the runs that `scope` selects (a condition
// over run_records, its values in `values`; empty: every run), the
// definition in one place: of the runs with a verdict and a serial number,
// the first of each station, method and serial number by start, then
// record id, gets 1, the others 0; other runs keep their NULL. The marks
// in scope are taken first, so that no moment has two first runs of a key,
// which the unique index would refuse.
std::optional<std::string> markFirstRunsIn(SQLConnection& connection, const std::string& scope,
                                           const std::vector<SQLParameter>& values) {
    const std::string where = scope.empty() ? "" : " AND " + scope;
    if (auto failure = runUpdate(connection, "UPDATE run_records SET first_run = 0 WHERE first_run = 1" + where, values))
        return failure;
    return runUpdate(connection,
                     "UPDATE run_records SET first_run = CASE WHEN ranked.n = 1 THEN 1 ELSE 0 END FROM ("
                     "SELECT record_id, row_number() OVER (PARTITION BY serial_number, station, method_name "
                     "ORDER BY started, record_id) AS n FROM run_records WHERE serial_number IS NOT NULL "
                     "AND serial_number <> '' AND outcome IN ('passed', 'failed')" + where +
                         ") ranked WHERE ranked.record_id = run_records.record_id",
                     values);
}

// The first runs in the window, one row per station, method and serial
// number, with the columns station, method_name, started and outcome; the
// window's values are appended to `values` in order. The literal
// `first_run = 1` lets both engines read them from the partial index
// run_records_first_runs alone.
std::string firstRunsOf(const FirstPassWindow& window, std::vector<SQLParameter>& values) {
    return "SELECT r.station, r.method_name, r.started, r.outcome FROM run_records r WHERE r.first_run = 1" +
           windowConditions(window, values);
}

}  // namespace

std::string windowConditions(const FirstPassWindow& window, std::vector<SQLParameter>& values) {
    std::string conditions;
    const auto add = [&](const std::optional<std::string>& value, const char* condition) {
        if (!value) return;
        conditions += std::string(" AND ") + condition;
        values.emplace_back(*value);
    };
    add(window.station, "r.station = ?");
    add(window.method, "r.method_name = ?");
    add(window.from, "r.started >= ?");
    add(window.until, "r.started < ?");
    return conditions;
}

std::optional<std::string> markFirstRuns(SQLConnection& connection) {
    // One station and method at a time: a key never spans two, and each
    // statement stays within the statement bound where one over a million
    // runs would not.
    auto pairs = connection.openFromCommand("SELECT DISTINCT station, method_name FROM run_records");
    if (!pairs) return connection.getErrorMessage();
    std::vector<std::pair<std::string, std::string>> keys;
    while (pairs->readRow() == 1) {
        RecordRow row(*pairs);
        std::string station = row.text("station");
        std::string method = row.text("method_name");
        if (!row.error().empty()) return row.error();
        keys.emplace_back(std::move(station), std::move(method));
    }
    if (!pairs->getErrorMessage().empty()) return pairs->getErrorMessage();
    pairs.reset();
    for (const auto& [station, method] : keys)
        if (auto failure = markFirstRunsIn(connection, "station = ? AND method_name = ?", {station, method}))
            return failure;
    return std::nullopt;
}

std::optional<std::string> markFirstRunOf(SQLConnection& connection, const std::optional<std::string>& serialNumber,
                                          const std::string& station, const std::string& method) {
    // A run without a serial number keeps the NULL it was inserted with.
    if (!serialNumber) return std::nullopt;
    return markFirstRunsIn(connection, "serial_number = ? AND station = ? AND method_name = ?",
                           {*serialNumber, station, method});
}

bool isRecordDate(const std::string& value) {
    return value.size() == 10 && QDate::fromString(QString::fromStdString(value), "yyyy-MM-dd").isValid();
}

std::optional<double> FirstPassCount::firstPassYield() const {
    if (serialNumbers <= 0) return std::nullopt;
    return static_cast<double>(firstPassed) / static_cast<double>(serialNumbers);
}

std::variant<std::vector<StationMethodFirstPasses>, std::string> firstPassesByStationAndMethod(
    SQLConnection& connection, const FirstPassWindow& window) {
    std::vector<SQLParameter> values;
    const std::string firsts = firstRunsOf(window, values);
    auto rows = connection.openFromCommand(
        "SELECT station, method_name, count(*) AS serials, "
        "sum(CASE WHEN outcome = 'passed' THEN 1 ELSE 0 END) AS first_passed FROM (" +
            firsts + ") firsts GROUP BY station, method_name ORDER BY station, method_name",
        values);
    if (!rows) return connection.getErrorMessage();
    std::vector<StationMethodFirstPasses> groups;
    while (rows->readRow() == 1) {
        RecordRow row(*rows);
        StationMethodFirstPasses group;
        group.station = row.text("station");
        group.method = row.text("method_name");
        group.count.serialNumbers = row.whole("serials");
        group.count.firstPassed = row.whole("first_passed");
        if (!row.error().empty()) return row.error();
        groups.push_back(std::move(group));
    }
    if (!rows->getErrorMessage().empty()) return rows->getErrorMessage();
    return groups;
}

std::variant<std::vector<PeriodFirstPasses>, std::string> firstPassesByPeriod(SQLConnection& connection,
                                                                              const FirstPassWindow& window,
                                                                              YieldPeriod period) {
    std::vector<SQLParameter> values;
    const std::string firsts = firstRunsOf(window, values);
    // The stored times are ISO 8601 UTC texts: the first 10 characters are
    // the day, the first 13 the day and hour. Grouped by the period first,
    // so that SQLite reads the window from the first runs' index instead of
    // walking the index by station for its order.
    const char* length = period == YieldPeriod::day ? "10" : "13";
    auto rows = connection.openFromCommand(
        std::string("SELECT station, method_name, substr(started, 1, ") + length +
            ") AS period, count(*) AS serials, sum(CASE WHEN outcome = 'passed' THEN 1 ELSE 0 END) AS first_passed "
            "FROM (" + firsts + ") firsts GROUP BY substr(started, 1, " + length +
            "), station, method_name ORDER BY station, method_name, period",
        values);
    if (!rows) return connection.getErrorMessage();
    std::vector<PeriodFirstPasses> periods;
    while (rows->readRow() == 1) {
        RecordRow row(*rows);
        PeriodFirstPasses group;
        group.station = row.text("station");
        group.method = row.text("method_name");
        group.period = row.text("period");
        group.count.serialNumbers = row.whole("serials");
        group.count.firstPassed = row.whole("first_passed");
        if (!row.error().empty()) return row.error();
        periods.push_back(std::move(group));
    }
    if (!rows->getErrorMessage().empty()) return rows->getErrorMessage();
    return periods;
}

std::pair<std::string, std::string> storedBoundsOfLocalDay(long long msSinceEpoch) {
    const QDate day = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC).toLocalTime().date();
    const auto midnight = [](const QDate& of) {
        return QDateTime(of, QTime(0, 0), Qt::LocalTime).toUTC().toString(Qt::ISODateWithMs).toStdString();
    };
    return {midnight(day), midnight(day.addDays(1))};
}

std::variant<std::vector<HourYield>, std::string> firstPassesByLocalHour(SQLConnection& connection,
                                                                         const FirstPassWindow& window) {
    std::vector<SQLParameter> values;
    const std::string firsts = firstRunsOf(window, values);
    auto rows = connection.openFromCommand(firsts, values);
    if (!rows) return connection.getErrorMessage();
    std::map<int, HourYield> byHour;
    while (rows->readRow() == 1) {
        RecordRow row(*rows);
        const std::string started = row.text("started");
        const std::string outcome = row.text("outcome");
        const QDateTime start = QDateTime::fromString(QString::fromStdString(started), Qt::ISODateWithMs);
        if (!start.isValid()) row.fail("column started holds '" + started + "', not an ISO 8601 time");
        if (!row.error().empty()) return row.error();
        const int hour = start.toLocalTime().time().hour();
        HourYield& yield = byHour[hour];
        yield.hour = hour;
        ++yield.serialNumbers;
        if (outcome == "passed") ++yield.firstPassed;
    }
    if (!rows->getErrorMessage().empty()) return rows->getErrorMessage();
    std::vector<HourYield> hours;
    for (const auto& [hour, yield] : byHour) hours.push_back(yield);
    return hours;
}

}  // namespace host
