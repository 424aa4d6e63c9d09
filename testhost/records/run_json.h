#pragma once
// A run of a sensor as JSON, the one form that `tavrix-host history --json`
// and the line's view (tavrix-host serve) both give: "id", "station",
// "method", "methodFile", "serial", "specimen", "started", "ended",
// "outcome", "testStatus", "failedSegment", "firmwareBefore",
// "firmwareAfter" (null when unknown) and "warnings".
#include <QJsonObject>

#include "run_record_queries.h"

namespace host {

QJsonObject runJson(const RunOfSensor& run);

}  // namespace host
