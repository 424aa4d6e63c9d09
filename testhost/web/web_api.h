#pragma once
// The JSON API of `tavrix-host serve`, which the page itself uses and a
// script can too; every answer is a JSON object, an error one
// {"error": "what was wrong"}:
//   GET /api/stations            the line now (line_now.h): {"now", "today",
//                                "stations": [...]}
//   GET /api/yield?since=DATE&until=DATE&station=&method=&period=day|hour
//                                first-pass yield per station, method and
//                                period, and the failing segments and
//                                warnings for a Pareto chart
//   GET /api/runs?since=&until=&station=&method=&start=PREFIX&failedSegment=&warning=
//                                the runs behind a bar, newest first
//   GET /api/units/SERIAL        the sensor's runs, newest first, each with
//                                its segments and variables; 404 when none
//   GET /api/runs/RECORD_ID      one run; 404 when there is none
// Wrong parameters give 400 naming what was wrong, an unknown path 404, a
// database that cannot be read 503.
#include <string>

#include "basekit/sql_connection.h"
#include "view_filter.h"

namespace host {

// The hour bars cover at most this many days.
inline constexpr int kMostDaysByHour = 7;
// A serial number or record id longer than this is refused (the columns hold 255 and 64).
inline constexpr std::size_t kMostKeyLength = 255;

struct ApiAnswer {
    int status = 200;
    std::string body;  // JSON
};

// Answers `path` (decoded, starting with /api/) on the open connection; the
// line's "today" is the local day (TZ) of nowMs, the ranges' days are UTC.
ApiAnswer answerApi(SQLConnection& connection, const std::string& path, const QueryParameters& parameters,
                    long long nowMs);

// {"error": text} with the status.
ApiAnswer apiError(int status, const std::string& text);

}  // namespace host
