#include "first_pass_yield.h"

#include <QDateTime>

#include <map>

#include "record_row.h"

namespace host {
namespace {

// The first runs in the window, one row per station, method and serial
// number, with the columns station, method_name, serial_number, started
// and outcome; the window's values are appended to `values` in order.
// A run is a first run when no run with a verdict of the same station,
// method and serial number comes before it (by start, then record id),
// whatever the window says, so that a verdict before the window keeps a
// later run from being a first run. Only the window's runs are read; each
// looks back through the index on (serial_number, started), so the cost
// follows the window, not the whole history.
std::string firstRunsOf(const FirstPassWindow& window, std::vector<SQLParameter>& values) {
    std::string firsts =
        "SELECT r.station, r.method_name, r.serial_number, r.started, r.outcome FROM run_records r "
        "WHERE r.serial_number IS NOT NULL AND r.serial_number <> '' AND r.outcome IN ('passed', 'failed')";
    firsts += windowConditions(window, values);
    // A subquery with LIMIT, not NOT EXISTS: PostgreSQL would turn the
    // latter into an anti-join that hashes the whole table, where one index
    // probe per run of the window is what the window costs.
    firsts +=
        " AND (SELECT e.record_id FROM run_records e WHERE e.serial_number = r.serial_number "
        "AND e.started <= r.started AND e.station = r.station AND e.method_name = r.method_name "
        "AND e.outcome IN ('passed', 'failed') "
        "AND (e.started < r.started OR e.record_id < r.record_id) LIMIT 1) IS NULL";
    return firsts;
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
    // the day, the first 13 the day and hour.
    const char* length = period == YieldPeriod::day ? "10" : "13";
    auto rows = connection.openFromCommand(
        std::string("SELECT station, method_name, substr(started, 1, ") + length +
            ") AS period, count(*) AS serials, sum(CASE WHEN outcome = 'passed' THEN 1 ELSE 0 END) AS first_passed "
            "FROM (" + firsts + ") firsts GROUP BY station, method_name, substr(started, 1, " + length +
            ") ORDER BY station, method_name, period",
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
