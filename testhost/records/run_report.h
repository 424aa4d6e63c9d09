#pragma once
// What a run of a method produced, per specimen, as the report file (JSON)
// and as the short summary on standard output.
//
// Report fields: "method" (its name), "passed", "interrupted", "specimens":
// each with "name", "passed", "warnings" (texts), "testStatus",
// "variables" (name -> number or text), "segments": each with "section",
// "class", "displayName", "outcome" ("next", "post-test", "not run",
// "stopped"), "seconds", "statusTexts"; and its run record: "started",
// "ended" (ISO 8601 UTC), "recorded" (written to the production database)
// and, when not, "recordFailure" (why); "deviceSamples": per device that
// offers values and per channel, "section", "channel" and "readings", each
// {"seconds" since the specimen began, "value"}, one per host point.
// "recorded" at the top: every specimen's record was written.
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "device_readings.h"
#include "testkit/segment_sequencer.h"

namespace host {

using VariableValue = std::variant<double, std::string>;

// A specimen's "recordFailure" from the end of its method until its record
// has settled: what a report written meanwhile (or left by a process that
// ended then) says of the record.
inline constexpr const char* kRecordOnItsWay = "in the journal, on its way to the production database";

struct SpecimenResult {
    std::string name;
    std::vector<std::string> warnings;
    double testStatus = 0.0;
    std::vector<std::pair<std::string, VariableValue>> variables;
    std::vector<testkit::SegmentRecord> segments;
    // The specimen's run was cut short: by an interrupt, a stop of the test
    // or a question no one could answer.
    bool stopped = false;
    // The cut came from an interrupt (the run's own "interrupted").
    bool interrupted = false;
    // The host's firmware variables at the end (empty: not read).
    std::string firmwareBefore;
    std::string firmwareAfter;
    std::string started;  // ISO 8601 UTC
    std::string ended;
    bool recorded = false;
    std::string recordFailure;  // why the record was not written
    std::vector<DeviceSamples> deviceSamples;

    // No warning, test status 0, and run to its end.
    bool passed() const { return warnings.empty() && testStatus == 0.0 && !stopped; }
};

struct RunReport {
    std::string method;
    std::vector<SpecimenResult> specimens;
    bool interrupted = false;

    // Every specimen asked for ran and passed.
    bool passed() const;
};

std::string reportJson(const RunReport& report);
// One line per segment, one per specimen's result, then the verdict.
void printSummary(const RunReport& report, std::ostream& out);

}  // namespace host
