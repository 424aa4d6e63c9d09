// The report file: the verdict from the specimens, and the fields a reader
// of the report relies on.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sstream>

#include "run_report.h"

namespace {

using host::RunReport;
using host::SpecimenResult;

// Builds a segment record whose class name, display name ("Display " plus the section) and single
// status text are fixed. Each JSON field of a segment can then be checked against a known value.
testkit::SegmentRecord segment(const char* section, testkit::SegmentOutcome outcome, double seconds) {
    testkit::SegmentRecord record;
    record.section = section;
    record.className = "TavrixAnalogCommunicationTestSegment";
    record.displayName = std::string("Display ") + section;
    record.outcome = outcome;
    record.seconds = seconds;
    record.statusTexts = {"Reading field $47"};
    return record;
}

// A specimen that should pass: no warnings, not stopped, and _TestStatus 0 among its variables.
// The variables mix numbers and a string, so both JSON types are checked. The second segment is
// NotRun with 0 seconds, which covers the "not run" outcome text.
SpecimenResult passingSpecimen(const char* name) {
    SpecimenResult s;
    s.name = name;
    s.variables = {{"CycleTime", 1500.0}, {"FirmwareVersion", std::string("00000203")}, {"_TestStatus", 0.0}};
    s.segments = {segment("Online", testkit::SegmentOutcome::Next, 3.25),
                  segment("ReadVersion", testkit::SegmentOutcome::NotRun, 0.0)};
    // One device sample list for section "Proxy", channel 0, with two readings given as (seconds,
    // value) pairs; the test expects them as "seconds" and "value" fields.
    s.deviceSamples = {{"Proxy", 0, {{0.01, 0.0}, {0.02, 412.345}}}};
    return s;
}

// Writes the report with reportJson and parses it back with Qt. A parse error is a non-fatal
// failure, and the null document then yields an empty object, so later lookups fail their checks
// instead of crashing.
QJsonObject parsed(const RunReport& report) {
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(host::reportJson(report)), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

TEST(RunReport, PassingRunCarriesEveryField) {
    RunReport report;
    // The double quotes in the method name test that the JSON writer escapes them; unescaped
    // quotes would break the parse.
    report.method = "Final \"test\"";
    report.specimens = {passingSpecimen("Specimen 1")};
    const QJsonObject root = parsed(report);
    EXPECT_EQ(root["method"].toString(), "Final \"test\"");
    EXPECT_TRUE(root["passed"].toBool());
    EXPECT_FALSE(root["interrupted"].toBool());
    const QJsonObject specimen = root["specimens"].toArray()[0].toObject();
    EXPECT_EQ(specimen["name"].toString(), "Specimen 1");
    EXPECT_TRUE(specimen["warnings"].toArray().isEmpty());
    EXPECT_EQ(specimen["testStatus"].toDouble(), 0.0);
    EXPECT_EQ(specimen["variables"].toObject()["CycleTime"].toDouble(), 1500.0);
    EXPECT_EQ(specimen["variables"].toObject()["FirmwareVersion"].toString(), "00000203");
    const QJsonObject first = specimen["segments"].toArray()[0].toObject();
    EXPECT_EQ(first["section"].toString(), "Online");
    EXPECT_EQ(first["class"].toString(), "TavrixAnalogCommunicationTestSegment");
    EXPECT_EQ(first["displayName"].toString(), "Display Online");
    EXPECT_EQ(first["outcome"].toString(), "next");
    EXPECT_EQ(first["seconds"].toDouble(), 3.25);
    EXPECT_EQ(first["statusTexts"].toArray()[0].toString(), "Reading field $47");
    EXPECT_EQ(specimen["segments"].toArray()[1].toObject()["outcome"].toString(), "not run");
    const QJsonObject sampled = specimen["deviceSamples"].toArray()[0].toObject();
    EXPECT_EQ(sampled["section"].toString(), "Proxy");
    EXPECT_EQ(sampled["channel"].toInt(), 0);
    ASSERT_EQ(sampled["readings"].toArray().size(), 2);
    // EXPECT_EQ on doubles relies on 0.02 and 412.345 coming back bit-exact from the JSON text.
    EXPECT_EQ(sampled["readings"].toArray()[1].toObject()["seconds"].toDouble(), 0.02);
    EXPECT_EQ(sampled["readings"].toArray()[1].toObject()["value"].toDouble(), 412.345);

    std::ostringstream summary;
    host::printSummary(report, summary);
    // The verdict is the last line of the summary.
    EXPECT_TRUE(summary.str().ends_with("PASSED\n")) << summary.str();
}

// Each case spoils only the second of two passing specimens. The run must fail, the first specimen
// must still pass and the second must not.
TEST(RunReport, AnyFailingSpecimenFailsTheRun) {
    const struct {
        const char* what;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*spoil)(SpecimenResult&, RunReport&);
    } cases[] = {
        {"a warning", [](SpecimenResult& s, RunReport&) { s.warnings = {"Abort in X : Error reading field $47"}; }},
        {"a test status", [](SpecimenResult& s, RunReport&) { s.testStatus = 30; }},
        {"an interrupt", [](SpecimenResult& s, RunReport& r) { s.stopped = s.interrupted = true; r.interrupted = true; }},
        {"a stop of the test", [](SpecimenResult& s, RunReport&) { s.stopped = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunReport report;
        report.method = "Final test";
        report.specimens = {passingSpecimen("Specimen 1"), passingSpecimen("Specimen 2")};
        // spoil also gets the report, since an interrupt is set on the run as well as on the
        // specimen; a mere stop leaves the run's interrupted flag false.
        c.spoil(report.specimens[1], report);
        const QJsonObject root = parsed(report);
        EXPECT_FALSE(root["passed"].toBool());
        EXPECT_TRUE(root["specimens"].toArray()[0].toObject()["passed"].toBool());
        EXPECT_FALSE(root["specimens"].toArray()[1].toObject()["passed"].toBool());
        std::ostringstream summary;
        host::printSummary(report, summary);
        EXPECT_TRUE(summary.str().ends_with("FAILED\n")) << summary.str();
        // The summary calls a stop an interrupt only when the report does.
        EXPECT_EQ(summary.str().find("interrupted") != std::string::npos, root["interrupted"].toBool()) << summary.str();
    }
    // A report with no specimens must not pass, so "every specimen passed" is not enough for a
    // passing run.
    RunReport none;
    EXPECT_FALSE(parsed(none)["passed"].toBool()) << "a run of no specimen passed";
}

}  // namespace
