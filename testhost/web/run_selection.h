#pragma once
// What the yield page draws beside the bars, and the runs behind a bar:
// the segments that failed runs and the most frequent warnings (for a
// Pareto chart), and the list of runs in a window. Values are bound, never
// written into the statements. Call on the thread that owns the connection.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "basekit/sql_connection.h"
#include "first_pass_yield.h"
#include "run_list.h"

namespace host {

inline constexpr std::size_t kParetoBars = 10;
inline constexpr std::size_t kRunsListed = 500;

struct CauseCount {
    std::string cause;  // a segment's section, or a warning's text
    long count = 0;
};

struct Causes {
    std::vector<CauseCount> failedSegments;  // most frequent first, at most kParetoBars
    std::vector<CauseCount> warnings;        // the same
};

// Over the runs started in the window (all runs, not only first ones).
std::variant<Causes, std::string> causesOf(SQLConnection& connection, const FirstPassWindow& window);

// Narrows a run list to one bar: runs started in [start.first,
// start.second) (a period of firstPassesByPeriod), that failed in
// `failedSegment`, or that have `warning`.
struct RunNarrowing {
    std::optional<std::pair<std::string, std::string>> start;
    std::optional<std::string> failedSegment;
    std::optional<std::string> warning;
};

// The runs started in the window, newest first, at most kRunsListed.
std::variant<std::vector<ListedRun>, std::string> runsIn(SQLConnection& connection, const FirstPassWindow& window,
                                                         const RunNarrowing& narrowing);

}  // namespace host
