#pragma once
// tavrix-host history SERIAL [--json]
//   every run of that sensor, newest first: when, where, which method, how
//   it ended and the segment that failed. --json: an array of objects with
//   "id", "station", "method", "methodFile", "serial", "specimen", "started",
//   "ended", "outcome", "testStatus", "failedSegment", "firmwareBefore",
//   "firmwareAfter" (null when unknown) and "warnings".
// tavrix-host yield [--since DATE] [--station NAME] [--method NAME] [--json]
//   per station and method: runs, passed, failed, interrupted, the
//   first-pass yield of the serial numbers whose first run falls in the
//   window (first_pass_yield.h) and the five most frequent warnings.
//   --json: an array of objects with "station", "method", "runs", "passed",
//   "failed", "interrupted", "serialNumbers", "firstPassed",
//   "firstPassYield" (0 to 1, null without serial numbers) and
//   "topWarnings" ([{"warning", "count"}]).
// Both read the production database that the registry names.
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host_exit.h"
#include "run_record_queries.h"

namespace host {

struct HistoryCommand {
    std::string serialNumber;
    bool json = false;
};

struct YieldCommand {
    YieldFilter filter;
    bool json = false;
};

// The arguments after "history" / "yield", or kExitBadMethod naming what
// was wrong (an unknown option, a DATE that is not YYYY-MM-DD).
std::variant<HistoryCommand, HostError> parseHistoryArguments(const std::vector<std::string>& args);
std::variant<YieldCommand, HostError> parseYieldArguments(const std::vector<std::string>& args);

// kExitPassed (also when there is no run); kExitNoDevice when the database
// cannot be opened or read; kExitBadMethod when none is named or it lacks
// the run-record tables.
int showHistory(const HistoryCommand& command, std::ostream& out, std::ostream& err);
int showYield(const YieldCommand& command, std::ostream& out, std::ostream& err);

}  // namespace host
