/*
 * Turns a RunOfSensor read from the database into a QJsonObject. Each text field becomes a JSON
 * string and the test status a JSON number. The three optional fields become null when absent, and
 * the warnings become an array of strings in their stored order.
 */
#include "run_json.h"

#include <QJsonArray>

namespace host {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// An absent value is written as JSON null, not as an empty string, so an unknown firmware or
// segment stays distinct from an empty one.
QJsonValue optionalText(const std::optional<std::string>& value) {
    return value ? QJsonValue(text(*value)) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QJsonObject runJson(const RunOfSensor& run) {
    QJsonArray warnings;
    for (const std::string& warning : run.warnings) warnings.append(text(warning));
    return QJsonObject{{"id", text(run.id)},
                       {"station", text(run.station)},
                       {"method", text(run.method)},
                       {"methodFile", text(run.methodFile)},
                       {"serial", text(run.serialNumber)},
                       {"specimen", text(run.specimen)},
                       {"started", text(run.started)},
                       {"ended", text(run.ended)},
                       {"outcome", text(run.outcome)},
                       {"testStatus", run.testStatus},
                       {"failedSegment", optionalText(run.failedSegment)},
                       {"firmwareBefore", optionalText(run.firmwareBefore)},
                       {"firmwareAfter", optionalText(run.firmwareAfter)},
                       {"warnings", warnings}};
}

}  // namespace host
