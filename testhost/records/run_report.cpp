/*
 * Turns a RunReport into the JSON report file and the plain-text summary. Helpers convert each
 * specimen, segment and device reading to JSON objects. reportJson puts them under a root that
 * also carries the "passed" and "recorded" verdicts, both derived from the specimens at call time.
 * printSummary prints aligned segment lines for each specimen, then the overall verdict.
 */
#include "run_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace host {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

QJsonArray texts(const std::vector<std::string>& list) {
    QJsonArray array;
    for (const std::string& s : list) array.append(text(s));
    return array;
}

QJsonObject segmentJson(const testkit::SegmentRecord& record) {
    QJsonObject segment;
    segment["section"] = text(record.section);
    segment["class"] = text(record.className);
    segment["displayName"] = text(record.displayName);
    segment["outcome"] = testkit::outcomeText(record.outcome);
    segment["seconds"] = record.seconds;
    segment["statusTexts"] = texts(record.statusTexts);
    return segment;
}

QJsonObject specimenJson(const SpecimenResult& result) {
    QJsonObject specimen;
    specimen["name"] = text(result.name);
    specimen["passed"] = result.passed();
    specimen["warnings"] = texts(result.warnings);
    specimen["testStatus"] = result.testStatus;
    QJsonObject variables;
    for (const auto& [name, value] : result.variables) {
        // A variable holds either a number or a text; the number becomes a JSON number, anything
        // else is taken as the text.
        if (const auto* number = std::get_if<double>(&value))
            variables[text(name)] = *number;
        else
            variables[text(name)] = text(std::get<std::string>(value));
    }
    specimen["variables"] = variables;
    QJsonArray segments;
    for (const testkit::SegmentRecord& record : result.segments) segments.append(segmentJson(record));
    specimen["segments"] = segments;
    specimen["started"] = text(result.started);
    specimen["ended"] = text(result.ended);
    QJsonArray sampled;
    for (const DeviceSamples& device : result.deviceSamples) {
        QJsonArray readings;
        for (const DeviceReading& reading : device.readings)
            readings.append(QJsonObject{{"seconds", reading.seconds}, {"value", reading.value}});
        sampled.append(QJsonObject{{"section", text(device.section)},
                                   {"channel", static_cast<qint64>(device.channel)},
                                   {"readings", readings}});
    }
    specimen["deviceSamples"] = sampled;
    specimen["recorded"] = result.recorded;
    // "recordFailure" appears only for a record that was not written; a recorded specimen has no
    // such key.
    if (!result.recorded) specimen["recordFailure"] = text(result.recordFailure);
    return specimen;
}

std::string seconds(double value) {
    char out[32];
    // Two decimals with the unit: 3.14159 becomes "3.14 s".
    std::snprintf(out, sizeof out, "%.2f s", value);
    return out;
}

}  // namespace

bool RunReport::passed() const {
    // An interrupted run, or one with no specimens, fails even when no specimen failed; without
    // the empty check an empty list would pass.
    if (interrupted || specimens.empty()) return false;
    for (const SpecimenResult& specimen : specimens)
        if (!specimen.passed()) return false;
    return true;
}

std::string reportJson(const RunReport& report) {
    QJsonObject root;
    root["method"] = text(report.method);
    root["passed"] = report.passed();
    root["interrupted"] = report.interrupted;
    // Starts true, so a report with no specimens says "recorded": true.
    bool recorded = true;
    QJsonArray specimens;
    for (const SpecimenResult& result : report.specimens) {
        specimens.append(specimenJson(result));
        recorded = recorded && result.recorded;
    }
    root["recorded"] = recorded;
    root["specimens"] = specimens;
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

void printSummary(const RunReport& report, std::ostream& out) {
    for (const SpecimenResult& specimen : report.specimens) {
        out << report.method << ", " << specimen.name << ":\n";
        for (const testkit::SegmentRecord& record : specimen.segments) {
            const std::string outcome = testkit::outcomeText(record.outcome);
            // The outcome is padded to 10 columns with at least one space: "next" gets 6,
            // "post-test" gets 1. A segment that did not run gets 8 blanks, the width of "0.00 s
            // ", in place of its time. A time of 10 s or more is wider and shifts the columns.
            out << "  " << outcome << std::string(outcome.size() < 10 ? 10 - outcome.size() : 1, ' ')
                << (record.outcome == testkit::SegmentOutcome::NotRun ? std::string(8, ' ') : seconds(record.seconds) + "  ")
                << record.section << " (" << record.displayName << ")\n";
        }
        out << "  " << (specimen.passed() ? "passed" : "FAILED") << ": " << specimen.warnings.size()
            << " warning(s), test status " << specimen.testStatus << (specimen.interrupted ? ", interrupted" : specimen.stopped ? ", stopped" : "") << "\n";
        for (const std::string& warning : specimen.warnings) out << "    " << warning << "\n";
    }
    // The verdict comes from RunReport::passed, so it reads FAILED for an interrupted or empty run
    // even when every specimen line said passed.
    out << (report.passed() ? "PASSED" : "FAILED") << "\n";
}

}  // namespace host
