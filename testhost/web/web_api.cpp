/*
 * Answers the serve command's JSON API. answerApi picks a handler by path; the handler checks its
 * query parameters, reads through the query functions and renders one compact JSON object. Bad
 * parameters or keys give 400, database failures give 503 with the reader's message, and unknown
 * paths or keys without runs give 404, all with apiError's {"error": text} body. Time-based
 * defaults come from nowMs, so today is the UTC day of that instant.
 */
#include "web_api.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "line_now.h"
#include "run_details.h"
#include "run_json.h"
#include "run_selection.h"

namespace host {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }
// Absent values become JSON null rather than being left out, so each object carries the same keys.
QJsonValue optionalText(const std::optional<std::string>& value) {
    return value ? QJsonValue(text(*value)) : QJsonValue(QJsonValue::Null);
}
// Null when firstPassYield gives no share.
QJsonValue yieldValue(const FirstPassCount& count) {
    const auto share = count.firstPassYield();
    return share ? QJsonValue(*share) : QJsonValue(QJsonValue::Null);
}

// Status 200 with the object serialized as one compact JSON line.
ApiAnswer ok(const QJsonObject& object) {
    return {200, QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString()};
}
// Database read failures are answered with 503 and carry the reader's message.
ApiAnswer unreadable(const std::string& why) { return apiError(503, "cannot read the run records: " + why); }

// Counts are cast to double because QJsonValue holds numbers as doubles.
QJsonObject stationJson(const LineStation& station) {
    return QJsonObject{{"station", text(station.station)},
                       {"method", text(station.method)},
                       {"activity", activityText(station.now.activity)},
                       {"segment", optionalText(station.now.segment)},
                       {"serial", optionalText(station.now.serialNumber)},
                       {"since", text(station.now.since)},
                       {"minutesUnseen", static_cast<double>(station.now.minutesUnseen)},
                       {"lastOutcome", optionalText(station.lastOutcome)},
                       {"lastEnded", optionalText(station.lastEnded)},
                       {"runsToday", static_cast<double>(station.runsToday)},
                       {"serialNumbersToday", static_cast<double>(station.firstPassToday.serialNumbers)},
                       {"firstPassedToday", static_cast<double>(station.firstPassToday.firstPassed)},
                       {"firstPassYieldToday", yieldValue(station.firstPassToday)}};
}

QJsonObject detailsJson(const RunDetails& details) {
    QJsonObject object = runJson(details.run);
    QJsonArray segments;
    for (const RunRecordSegment& segment : details.segments) segments.append(segmentJson(segment));
    QJsonObject variables;
    // Variables become one object keyed by name with every value as a JSON string; a repeated name
    // keeps the value inserted last.
    for (const RunRecordVariable& variable : details.variables) variables.insert(text(variable.name), text(variable.value));
    object.insert("segments", segments);
    object.insert("variables", variables);
    return object;
}

// Keeps the order of the counts as queried, most frequent first.
QJsonArray causesJson(const std::vector<CauseCount>& counts) {
    QJsonArray array;
    for (const CauseCount& count : counts)
        array.append(QJsonObject{{"cause", text(count.cause)}, {"count", static_cast<double>(count.count)}});
    return array;
}

// The UTC calendar day of nowMs, used as the default until.
std::string utcDayOf(long long nowMs) {
    return QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date().toString("yyyy-MM-dd").toStdString();
}

ApiAnswer stations(SQLConnection& connection, const QueryParameters& parameters, long long nowMs) {
    // Takes no parameters; the first one given is named in the 400.
    if (!parameters.empty()) return apiError(400, "unknown parameter '" + parameters.begin()->first + "'");
    auto line = readLine(connection, nowMs);
    if (auto* failure = std::get_if<std::string>(&line)) return unreadable(*failure);
    QJsonArray array;
    for (const LineStation& station : std::get<std::vector<LineStation>>(line)) array.append(stationJson(station));
    // todayFrom is the start of the day from storedBoundsOfLocalDay, while now is printed in UTC.
    const auto [midnight, nextMidnight] = storedBoundsOfLocalDay(nowMs);
    return ok(QJsonObject{
        {"now", QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).toString(Qt::ISODateWithMs)},
        {"todayFrom", text(midnight)},
        {"stations", array}});
}

ApiAnswer yield(SQLConnection& connection, const QueryParameters& parameters, long long nowMs) {
    // "period" is passed as an extra accepted name so readViewFilter does not refuse it; its value
    // is read here.
    auto read = readViewFilter(parameters, utcDayOf(nowMs), {"period"});
    if (auto* why = std::get_if<std::string>(&read)) return apiError(400, *why);
    const ViewFilter& filter = std::get<ViewFilter>(read);
    auto periodValue = oneValue(parameters, "period");
    if (auto* why = std::get_if<std::string>(&periodValue)) return apiError(400, *why);
    // Defaults to day when the parameter is absent.
    const std::string period = std::get<std::optional<std::string>>(periodValue).value_or("day");
    if (period != "day" && period != "hour") return apiError(400, "period='" + period + "' is neither day nor hour");
    // Hourly bars are allowed only when the filter covers at most kMostDaysByHour days.
    if (period == "hour" && filter.days() > kMostDaysByHour)
        return apiError(400, "period=hour covers at most " + std::to_string(kMostDaysByHour) + " days, not " +
                                 std::to_string(filter.days()));
    auto bars = firstPassesByPeriod(connection, filter.window(), period == "day" ? YieldPeriod::day : YieldPeriod::hour);
    if (auto* failure = std::get_if<std::string>(&bars)) return unreadable(*failure);
    // The causes use the same window as the bars, so both describe the same runs.
    auto causes = causesOf(connection, filter.window());
    if (auto* failure = std::get_if<std::string>(&causes)) return unreadable(*failure);
    QJsonArray barArray;
    for (const PeriodFirstPasses& bar : std::get<std::vector<PeriodFirstPasses>>(bars))
        barArray.append(QJsonObject{{"station", text(bar.station)},
                                    {"method", text(bar.method)},
                                    {"period", text(bar.period)},
                                    {"serialNumbers", static_cast<double>(bar.count.serialNumbers)},
                                    {"firstPassed", static_cast<double>(bar.count.firstPassed)},
                                    {"firstPassYield", yieldValue(bar.count)}});
    const Causes& found = std::get<Causes>(causes);
    return ok(QJsonObject{{"since", text(filter.since)},
                          {"until", text(filter.until)},
                          {"period", text(period)},
                          {"bars", barArray},
                          {"failedSegments", causesJson(found.failedSegments)},
                          {"warnings", causesJson(found.warnings)}});
}

ApiAnswer runList(SQLConnection& connection, const QueryParameters& parameters, long long nowMs) {
    // start, failedSegment and warning are accepted alongside the filter's parameters and are read
    // below, each at most once.
    auto read = readViewFilter(parameters, utcDayOf(nowMs), {"start", "failedSegment", "warning"});
    if (auto* why = std::get_if<std::string>(&read)) return apiError(400, *why);
    RunNarrowing narrowing;
    std::optional<std::string> values[3];
    const char* names[3] = {"start", "failedSegment", "warning"};
    for (int i = 0; i < 3; ++i) {
        auto value = oneValue(parameters, names[i]);
        if (auto* why = std::get_if<std::string>(&value)) return apiError(400, *why);
        values[i] = std::get<std::optional<std::string>>(value);
    }
    if (values[0]) {
        // start must name a period the way the yield bars do; its bounds narrow the runs to that
        // UTC day or hour.
        narrowing.start = periodBounds(*values[0]);
        if (!narrowing.start)
            return apiError(400, "start='" + *values[0] + "' is not a day YYYY-MM-DD or an hour YYYY-MM-DDTHH (UTC)");
    }
    // Given values narrow the list as they are, empty text included.
    narrowing.failedSegment = values[1];
    narrowing.warning = values[2];
    auto runs = runsIn(connection, std::get<ViewFilter>(read).window(), narrowing);
    if (auto* failure = std::get_if<std::string>(&runs)) return unreadable(*failure);
    QJsonArray array;
    for (const ListedRun& run : std::get<std::vector<ListedRun>>(runs))
        array.append(QJsonObject{{"id", text(run.id)},
                                 {"station", text(run.station)},
                                 {"method", text(run.method)},
                                 {"serial", text(run.serialNumber)},
                                 {"started", text(run.started)},
                                 {"outcome", text(run.outcome)},
                                 {"failedSegment", optionalText(run.failedSegment)}});
    // "most" reports the cap, so a client can tell that a list of exactly that many may be cut
    // short.
    return ok(QJsonObject{{"runs", array}, {"most", static_cast<double>(kRunsListed)}});
}

// The key after a path's prefix, or the 400 that refuses it.
std::optional<ApiAnswer> refusedKey(const std::string& key, const char* what, const QueryParameters& parameters) {
    // Key endpoints take no parameters. The key must be non-empty, as with "/api/runs/" and
    // nothing after it, and at most kMostKeyLength characters long.
    if (!parameters.empty()) return apiError(400, "unknown parameter '" + parameters.begin()->first + "'");
    if (key.empty()) return apiError(400, std::string("no ") + what + " after the path");
    if (key.size() > kMostKeyLength)
        return apiError(400, std::string("the ") + what + " is longer than " + std::to_string(kMostKeyLength) +
                                 " characters");
    return std::nullopt;
}

ApiAnswer unit(SQLConnection& connection, const std::string& serial, const QueryParameters& parameters) {
    if (auto refused = refusedKey(serial, "serial number", parameters)) return *refused;
    auto runs = runDetailsOfSerialNumber(connection, serial);
    if (auto* failure = std::get_if<std::string>(&runs)) return unreadable(*failure);
    const auto& found = std::get<std::vector<RunDetails>>(runs);
    // A serial number with no runs gets a 404, not an empty list.
    if (found.empty()) return apiError(404, "no runs of serial number " + serial);
    QJsonArray array;
    for (const RunDetails& run : found) array.append(detailsJson(run));
    return ok(QJsonObject{{"serial", text(serial)}, {"runs", array}});
}

ApiAnswer run(SQLConnection& connection, const std::string& id, const QueryParameters& parameters) {
    if (auto refused = refusedKey(id, "record id", parameters)) return *refused;
    auto read = runDetailsOf(connection, id);
    if (auto* failure = std::get_if<std::string>(&read)) return unreadable(*failure);
    const auto& found = std::get<std::optional<RunDetails>>(read);
    // A missing run is a 404; read failures were already answered with 503.
    if (!found) return apiError(404, "no run has the record id " + id);
    return ok(detailsJson(*found));
}

}  // namespace

ApiAnswer apiError(int status, const std::string& why) {
    // The body is {"error": why} in compact form, for every status.
    return {status, QJsonDocument(QJsonObject{{"error", text(why)}}).toJson(QJsonDocument::Compact).toStdString()};
}

ApiAnswer answerApi(SQLConnection& connection, const std::string& path, const QueryParameters& parameters,
                    long long nowMs) {
    static const std::string kUnits = "/api/units/";
    static const std::string kRuns = "/api/runs/";
    // Exact paths are matched before prefixes, so "/api/runs" reaches the list and only
    // "/api/runs/..." reaches a single run.
    if (path == "/api/stations") return stations(connection, parameters, nowMs);
    if (path == "/api/yield") return yield(connection, parameters, nowMs);
    if (path == "/api/runs") return runList(connection, parameters, nowMs);
    // The rest of the path after the prefix is taken whole as the key, further slashes included.
    if (path.starts_with(kUnits)) return unit(connection, path.substr(kUnits.size()), parameters);
    if (path.starts_with(kRuns)) return run(connection, path.substr(kRuns.size()), parameters);
    return apiError(404, "no API at " + path +
                             " (there are /api/stations, /api/yield, /api/runs, /api/units/SERIAL, /api/runs/ID)");
}

}  // namespace host
