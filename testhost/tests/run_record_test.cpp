// The run record made from a specimen's result (outcome, serial number, the
// segment that failed), its spool line read back, and the spool lines and
// arguments that are refused with their reason named.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "run_history.h"
#include "run_record.h"
#include "run_record_spool.h"

namespace {

using host::RunRecord;
using host::SpecimenResult;
using testkit::SegmentOutcome;

// Builds run records from hand-made specimen results through makeRunRecord and checks their
// outcome and failed segment. It then writes one record as a spool line with spoolLine, reads it
// back with parseSpool, and feeds parseSpool and parseYieldArguments input they must refuse with a
// message that names the fault. segment builds a SegmentRecord whose class name and status text
// come from the section name, always taking 1.5 seconds. recordOf fixes the context and both
// stamps, so records differ only by the result and the interrupt flag.
testkit::SegmentRecord segment(const char* section, SegmentOutcome outcome, std::size_t warnings = 0,
                               double testStatusAfter = 0.0) {
    testkit::SegmentRecord record;
    record.section = section;
    record.className = std::string("Class") + section;
    record.outcome = outcome;
    record.seconds = 1.5;
    record.statusTexts = {std::string("in ") + section};
    record.warningsAdded = warnings;
    record.testStatusAfter = testStatusAfter;
    return record;
}

// Station, method name, method file and the name of the variable holding the serial number; that
// last one is SN, which is why the second test expects the value of SN and not of SerialNumber.
const host::RunContext kContext{"Station 7", "Final test", "/methods/final-test.method", "SN"};

// With both stamps fixed, two records of one result can differ only where makeRunRecord adds
// something of its own, as the id checked in the second test does.
RunRecord recordOf(const SpecimenResult& result, bool interrupted = false) {
    return host::makeRunRecord(result, kContext, interrupted, "2024-05-17T09:41:03.250Z", "2024-05-17T09:41:09.001Z");
}

// Each case names the segment makeRunRecord must report as failed, and the rest follows from it:
// some segment is flagged failed exactly when one is named, and the outcome is passed only with no
// failed segment, no warnings and no stop.
TEST(RunRecord, TheFailedSegmentIsTheFirstThatFailedTheSpecimen) {
    const struct {
        const char* name;
        std::vector<testkit::SegmentRecord> segments;
        std::vector<std::string> warnings;
        double testStatus;
        bool stopped;
        const char* failed;  // null: none
    } cases[] = {
        {"passed", {segment("A", SegmentOutcome::Next), segment("B", SegmentOutcome::Next)}, {}, 0, false, nullptr},
        {"a warning in the second",
         {segment("A", SegmentOutcome::Next), segment("B", SegmentOutcome::Next, 1), segment("C", SegmentOutcome::Next, 1)},
         {"w1", "w2"}, 0, false, "B"},
        {"the test status turned in the second",
         {segment("A", SegmentOutcome::Next), segment("B", SegmentOutcome::Next, 0, 30), segment("C", SegmentOutcome::Next, 0, 30)},
         {}, 30, false, "B"},
        {"an abort to the post-test part, which then ran",
         {segment("A", SegmentOutcome::PostTest), segment("B", SegmentOutcome::NotRun), segment("Save", SegmentOutcome::Next)},
         {"Abort in A"}, 0, false, "A"},
        {"stopped by an interrupt",
         {segment("A", SegmentOutcome::Next), segment("B", SegmentOutcome::Stopped), segment("C", SegmentOutcome::NotRun)},
         {}, 0, true, "B"},
        {"a formula stopped the test before any segment",
         {segment("A", SegmentOutcome::NotRun), segment("B", SegmentOutcome::NotRun)}, {"Invalid record count"}, 0, true,
         nullptr},
    };
    for (const auto& c : cases) {
        // Names the case in any failure message, since every case shares the same assertions.
        SCOPED_TRACE(c.name);
        SpecimenResult result;
        result.name = "Specimen 3";
        result.segments = c.segments;
        result.warnings = c.warnings;
        result.testStatus = c.testStatus;
        result.stopped = c.stopped;
        const RunRecord record = recordOf(result);
        // Worked case: B and C each add a warning, and B, being first, is named rather than C; in
        // the abort case A is named though Save after it ran with Next.
        EXPECT_EQ(record.failedSegment, c.failed ? std::optional<std::string>(c.failed) : std::nullopt);
        std::size_t failedSegments = 0;
        // Counts flagged segments; the check below asks only whether there is at least one, not
        // that it is the named one.
        for (const auto& s : record.segments) failedSegments += s.failed;
        EXPECT_EQ(failedSegments > 0, c.failed != nullptr);
        // In the last case no segment is named, yet the expected outcome is failed, carried by its
        // warning and its stop.
        EXPECT_EQ(record.outcome, c.failed == nullptr && c.warnings.empty() && !c.stopped ? "passed" : "failed");
    }
}

// One interrupted result with a quoted, two-line warning and variables of both kinds checks every
// field of the record, then that spoolLine and parseSpool return it unchanged.
TEST(RunRecord, CarriesTheRunsFieldsAndReadsBackFromItsSpoolLine) {
    SpecimenResult result;
    result.name = "Specimen 2";
    // The quotes and newline check that spoolLine escapes them, since the spooled entry must stay
    // on a single line.
    result.warnings = {"Abort in X : \"quoted\"\nand a second line"};
    result.testStatus = 30;
    result.stopped = true;
    result.firmwareBefore = "000000CB";
    // The record keeps this order, so index 1 below is Length and index 3 is _TestStatus.
    result.variables = {{"SN", std::string("A-17")}, {"Length", 0.1}, {"SerialNumber", std::string("not it")},
                        {"_TestStatus", 30.0}};
    result.segments = {segment("Online", SegmentOutcome::Next), segment("Firmware", SegmentOutcome::Stopped)};
    // Interrupted: the outcome becomes interrupted and the Stopped segment does not count as
    // failed.
    const RunRecord record = recordOf(result, true);

    EXPECT_EQ(record.outcome, "interrupted");
    EXPECT_EQ(record.station, "Station 7");
    EXPECT_EQ(record.methodName, "Final test");
    EXPECT_EQ(record.methodFile, "/methods/final-test.method");
    EXPECT_EQ(record.specimen, "Specimen 2");
    EXPECT_EQ(record.serialNumber, "A-17") << "the variable the context names, not SerialNumber";
    EXPECT_EQ(record.firmwareBefore, "000000CB");
    EXPECT_EQ(record.firmwareAfter, std::nullopt) << "a download cut short leaves it unknown";
    // An interrupt is no verdict on the sensor: the segment it cut is
    // "stopped", and none failed the specimen.
    EXPECT_EQ(record.failedSegment, std::nullopt);
    ASSERT_EQ(record.segments.size(), 2u);
    EXPECT_EQ(record.segments[1].outcome, "stopped");
    EXPECT_FALSE(record.segments[1].failed);
    // With the interrupt flag false, the Stopped Firmware segment becomes the failed one, so the
    // flag alone decides this.
    EXPECT_EQ(recordOf(result, false).failedSegment, "Firmware") << "the same cut without an interrupt fails it";
    EXPECT_TRUE(record.id.starts_with("20240517094103250-")) << record.id;
    // A second record of the same result and stamps gets a different id; only the prefix taken
    // from the start stamp's digits, separators dropped, is shared.
    EXPECT_NE(record.id, recordOf(result, true).id);
    ASSERT_EQ(record.variables.size(), 4u);
    // Numbers are kept as text with isText false, printed without trailing zeros: 0.1 stays 0.1
    // and 30.0 becomes 30.
    EXPECT_EQ(record.variables[1], (host::RunRecordVariable{"Length", false, "0.1"}));
    EXPECT_EQ(record.variables[3], (host::RunRecordVariable{"_TestStatus", false, "30"}));

    const std::string line = host::spoolLine(record, "the database was gone", "2024-05-17T09:41:10.000Z");
    ASSERT_TRUE(line.ends_with("\n"));
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
    const auto entries = host::parseSpool("\n" + line + "   \n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].lineNumber, 2u);
    EXPECT_EQ(entries[0].reason, "the database was gone");
    EXPECT_EQ(entries[0].spooledAt, "2024-05-17T09:41:10.000Z");
    ASSERT_TRUE(std::holds_alternative<RunRecord>(entries[0].record));
    // Whole-record equality, so any field the spool line drops or alters fails here.
    EXPECT_EQ(std::get<RunRecord>(entries[0].record), record);

    SpecimenResult noSerial;
    // SN set to empty text must give no serial number at all, not an empty one.
    noSerial.variables = {{"SN", std::string()}};
    EXPECT_EQ(recordOf(noSerial).serialNumber, std::nullopt) << "an empty serial number is none";
}

// Each case is a line parseSpool must refuse; the entry then holds a reason text in place of a
// record, and the line as read.
TEST(RunRecord, SpoolLinesThatAreNoRecordAreNamed) {
    SpecimenResult result;
    result.segments = {segment("Online", SegmentOutcome::Next)};
    // A valid record from which withField derives lines differing in one field only, so each
    // refusal has a single cause.
    const QJsonObject good = host::recordJson(recordOf(result));
    const auto withField = [&good](const char* name, const QJsonValue& value) {
        QJsonObject record = good;
        record[name] = value;
        return QJsonDocument(QJsonObject{{"reason", "r"}, {"record", record}}).toJson(QJsonDocument::Compact).toStdString();
    };
    // A copy of the first segment with text where seconds should be a number; the expected reason
    // names nested fields with a dot, as segments.seconds.
    QJsonObject badSegment = good["segments"].toArray()[0].toObject();
    badSegment["seconds"] = "long";
    const struct {
        std::string line;
        std::string why;
    } cases[] = {
        {"{\"record\": {", "not JSON"},
        {"[1, 2]", "no \"record\" object"},
        {"{\"reason\": \"r\"}", "no \"record\" object"},
        {withField("station", 5), "\"station\" is not a text"},
        {withField("outcome", "maybe"), "\"outcome\" is 'maybe', not passed, failed or interrupted"},
        {withField("warnings", QJsonArray{1}), "\"warnings\" holds something that is not a text"},
        {withField("segments", QJsonArray{badSegment}), "\"segments.seconds\" is not a number"},
        {withField("id", ""), "\"id\" is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The newline is appended because spool lines end with one; the line kept in the entry
        // comes back without it.
        const auto entries = host::parseSpool(c.line + "\n");
        ASSERT_EQ(entries.size(), 1u);
        ASSERT_TRUE(std::holds_alternative<std::string>(entries[0].record));
        // Only the start of the reason is compared, so what follows it, such as the value found,
        // may vary.
        EXPECT_TRUE(std::get<std::string>(entries[0].record).starts_with(c.why)) << std::get<std::string>(entries[0].record);
        EXPECT_EQ(entries[0].line, c.line) << "kept as it stands";
    }
}

// Good arguments fill the filter and set json; each refused --since value gives a HostError that
// quotes the value.
TEST(RunRecord, YieldArgumentsAreChecked) {
    const auto parsed = host::parseYieldArguments({"--since", "2024-02-29", "--station", "A", "--method", "M", "--json"});
    ASSERT_TRUE(std::holds_alternative<host::YieldCommand>(parsed));
    const host::YieldCommand& command = std::get<host::YieldCommand>(parsed);
    EXPECT_EQ(command.filter.since, "2024-02-29");
    EXPECT_EQ(command.filter.station, "A");
    EXPECT_EQ(command.filter.method, "M");
    EXPECT_TRUE(command.json);
    // Refused: a leap day in a year without one, month 13, a one-digit month, an appended time, a
    // word and an empty value; the accepted value above is a leap day in a leap year.
    for (const char* date : {"2023-02-29", "2024-13-01", "2024-5-01", "2024-05-01T00:00", "yesterday", ""}) {
        SCOPED_TRACE(date);
        const auto refused = host::parseYieldArguments({"--since", date});
        ASSERT_TRUE(std::holds_alternative<host::HostError>(refused));
        EXPECT_EQ(std::get<host::HostError>(refused).message,
                  std::string("--since: '") + date + "' is not a date YYYY-MM-DD");
    }
}

}  // namespace
