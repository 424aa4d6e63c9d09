#pragma once
// The record of one specimen run that tavrix-host keeps in the production
// database (run-records.sql): who ran what on which sensor, when, how it
// ended, and what each segment did.
//
// As a spool line it is one JSON object (recordJson / recordFromJson):
//   {"id", "station", "method", "methodFile", "specimen", "started", "ended",
//    "outcome", "testStatus", "serial", "firmwareBefore", "firmwareAfter",
//    "failedSegment" (texts; the last five null when unknown),
//    "warnings": [texts], "variables": [{"name", "text": bool, "value": text}],
//    "segments": [{"section", "class", "postTest", "outcome", "failed",
//                  "seconds", "statusTexts": [texts]}]}
#include <QJsonObject>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "run_report.h"

namespace host {

struct RunRecordSegment {
    std::string section;
    std::string className;
    bool postTest = false;
    std::string outcome;  // testkit::outcomeText: "next", "post-test", "not run", "stopped"
    bool failed = false;  // a segment that failed the specimen
    double seconds = 0.0;
    std::vector<std::string> statusTexts;

    bool operator==(const RunRecordSegment&) const = default;
};

struct RunRecordVariable {
    std::string name;
    bool text = false;
    std::string value;  // a number as its shortest exact decimal

    bool operator==(const RunRecordVariable&) const = default;
};

struct RunRecord {
    std::string id;  // unique among every station's records
    std::string station;
    std::string methodName;
    std::string methodFile;
    std::string specimen;
    std::string started;  // ISO 8601 UTC with milliseconds
    std::string ended;
    std::string outcome;  // kOutcomePassed, kOutcomeFailed, kOutcomeInterrupted
    double testStatus = 0.0;
    std::optional<std::string> serialNumber;
    std::optional<std::string> firmwareBefore;
    std::optional<std::string> firmwareAfter;
    std::optional<std::string> failedSegment;  // its section
    std::vector<std::string> warnings;
    std::vector<RunRecordVariable> variables;
    std::vector<RunRecordSegment> segments;

    bool operator==(const RunRecord&) const = default;
};

inline constexpr const char* kOutcomePassed = "passed";
inline constexpr const char* kOutcomeFailed = "failed";
inline constexpr const char* kOutcomeInterrupted = "interrupted";

// What the runner knows of a run beside a specimen's result.
struct RunContext {
    std::string station;
    std::string methodName;
    std::string methodFile;  // as absolute as the runner can make it
    // The variable whose value is the serial number: the one the backup
    // segment names, else "SerialNumber".
    std::string serialVariable;
};

// The record of one specimen. `interrupted`: an interrupt of the run cut it
// short. The first segment that failed is the first that ran and added a
// warning, turned the test status from 0, skipped to the post-test part or
// was stopped; only a specimen that did not pass has one. The serial number
// is the serial variable's final value (none when it is empty or missing).
RunRecord makeRunRecord(const SpecimenResult& result, const RunContext& context, bool interrupted,
                        std::string started, std::string ended);

// A segment that failed the specimen: it ran and added a warning, turned
// the test status from 0 (its value before the segment), skipped to the
// post-test part or was stopped.
bool segmentFailed(const testkit::SegmentRecord& segment, double testStatusBefore);

// A new record id: the start time's digits and 64 random bits.
std::string newRunRecordId(const std::string& started);
// Now, as the records write times: 2024-05-17T09:41:03.250Z.
std::string utcTimestamp();
// A number as its shortest exact decimal text ("30", "0.1", "1e+300").
std::string numberText(double value);

QJsonObject recordJson(const RunRecord& record);
// A segment as recordJson writes it (also the line's view's form): "section",
// "class", "postTest", "outcome", "failed", "seconds", "statusTexts".
QJsonObject segmentJson(const RunRecordSegment& segment);
// The record, or what is wrong with the object (naming the field).
std::variant<RunRecord, std::string> recordFromJson(const QJsonObject& object);

}  // namespace host
