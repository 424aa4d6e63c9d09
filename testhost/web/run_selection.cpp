/*
 * Builds the SQL for the yield page's Pareto counts and its run list from a FirstPassWindow plus
 * optional narrowing, binding every value as a parameter. windowConditions supplies the window's
 * condition text and its values. Each caller appends its own conditions and then the LIMIT value,
 * so placeholders and values line up in order. countsOf runs a cause/times query and collects its
 * rows; listedRunsOf does the same for run rows.
 */
#include "run_selection.h"

#include "record_row.h"

namespace host {
namespace {

// Expects result columns named cause and times; the first row or result-set error ends the read
// and its message is returned.
std::variant<std::vector<CauseCount>, std::string> countsOf(SQLConnection& connection, const std::string& sql,
                                                            const std::vector<SQLParameter>& values) {
    auto rows = connection.openFromCommand(sql, values);
    if (!rows) return connection.getErrorMessage();
    std::vector<CauseCount> counts;
    while (rows->readRow() == 1) {
        RecordRow row(*rows);
        CauseCount count{row.text("cause"), row.whole("times")};
        if (!row.error().empty()) return row.error();
        counts.push_back(std::move(count));
    }
    if (!rows->getErrorMessage().empty()) return rows->getErrorMessage();
    return counts;
}

}  // namespace

std::variant<Causes, std::string> causesOf(SQLConnection& connection, const FirstPassWindow& window) {
    std::vector<SQLParameter> values;
    // The window text is spliced after an existing condition, and its values are bound ahead of
    // the LIMIT value appended next.
    const std::string where = windowConditions(window, values);
    // One value list serves both queries below, because each puts the window conditions in the
    // same place followed by a single LIMIT placeholder.
    values.emplace_back(static_cast<long long>(kParetoBars));
    Causes causes;
    // Ties in count are ordered by cause, so the bars kept under the limit stay the same from call
    // to call.
    auto segments = countsOf(connection,
                             "SELECT r.failed_segment AS cause, count(*) AS times FROM run_records r "
                             "WHERE r.outcome = 'failed' AND r.failed_segment IS NOT NULL" + where +
                                 " GROUP BY r.failed_segment ORDER BY times DESC, cause LIMIT ?",
                             values);
    if (auto* failure = std::get_if<std::string>(&segments)) return *failure;
    causes.failedSegments = std::move(std::get<std::vector<CauseCount>>(segments));
    // Counts rows of run_warnings joined to their run; WHERE 1 = 1 gives the window's conditions a
    // clause to follow.
    auto warnings = countsOf(connection,
                             "SELECT w.warning AS cause, count(*) AS times FROM run_warnings w "
                             "JOIN run_records r ON r.record_id = w.record_id WHERE 1 = 1" + where +
                                 " GROUP BY w.warning ORDER BY times DESC, cause LIMIT ?",
                             values);
    if (auto* failure = std::get_if<std::string>(&warnings)) return *failure;
    causes.warnings = std::move(std::get<std::vector<CauseCount>>(warnings));
    return causes;
}

std::variant<std::vector<ListedRun>, std::string> runsIn(SQLConnection& connection, const FirstPassWindow& window,
                                                         const RunNarrowing& narrowing) {
    std::vector<SQLParameter> values;
    std::string where = windowConditions(window, values);
    // Each narrowing appends its condition and then its values in placeholder order; any
    // combination may be set, and the set ones all apply together.
    if (narrowing.start) {
        where += " AND r.started >= ? AND r.started < ?";
        values.emplace_back(narrowing.start->first);
        values.emplace_back(narrowing.start->second);
    }
    if (narrowing.failedSegment) {
        where += " AND r.outcome = 'failed' AND r.failed_segment = ?";
        values.emplace_back(*narrowing.failedSegment);
    }
    if (narrowing.warning) {
        where += " AND EXISTS (SELECT 1 FROM run_warnings w WHERE w.record_id = r.record_id AND w.warning = ?)";
        values.emplace_back(*narrowing.warning);
    }
    // LIMIT is the last placeholder, so its value must be appended last.
    values.emplace_back(static_cast<long long>(kRunsListed));
    // record_id breaks ties between runs that started at the same instant, keeping the order
    // stable.
    return listedRunsOf(connection,
                        "SELECT r.record_id, r.station, r.method_name, r.serial_number, r.started, r.outcome, "
                        "r.failed_segment FROM run_records r WHERE 1 = 1" + where +
                            " ORDER BY r.started DESC, r.record_id DESC LIMIT ?",
                        values);
}

}  // namespace host
