/*
 * Loads a run by record id, or every run of a serial number, and fills in each run's segments and
 * variables with two more queries keyed by the run's id. The public functions fetch the run
 * records through the run-record queries and pass each one to addDetails, which appends rows in
 * query order. Each result is a variant: the string is a database or row error message. For a
 * single id, an empty optional means there is no such run.
 */
#include "run_details.h"

#include "record_row.h"

namespace host {
namespace {

// Splits on '\n' without a trailing empty line: "a\n\nb" gives "a", "", "b"; "a\n" gives only "a";
// empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Adds the segments and variables of the run (its primary keys serve both).
std::optional<std::string> addDetails(SQLConnection& connection, RunDetails& details) {
    {
        // The enclosing block destroys the segment result set before the variable query opens its
        // own on the same connection.
        auto rows = connection.openFromCommand(
            "SELECT section, class_name, post_test, outcome, failed, seconds, status_texts FROM run_segments "
            "WHERE record_id = ? ORDER BY ordinal",
            {details.run.id});
        if (!rows) return connection.getErrorMessage();
        // Any value other than 1 ends the loop; the result set's error message, checked after the
        // loop, tells a failed read from the end of the rows.
        while (rows->readRow() == 1) {
            RecordRow row(*rows);
            RunRecordSegment segment;
            segment.section = row.text("section");
            segment.className = row.text("class_name");
            segment.postTest = row.whole("post_test") != 0;
            segment.outcome = row.text("outcome");
            segment.failed = row.whole("failed") != 0;
            segment.seconds = row.number("seconds");
            segment.statusTexts = linesOf(row.text("status_texts"));
            // Checked once all fields are read, so one failed column read drops the whole segment
            // and returns that error.
            if (!row.error().empty()) return row.error();
            details.segments.push_back(std::move(segment));
        }
        if (!rows->getErrorMessage().empty()) return rows->getErrorMessage();
    }
    auto rows = connection.openFromCommand(
        "SELECT name, is_text, value FROM run_variables WHERE record_id = ? ORDER BY name", {details.run.id});
    if (!rows) return connection.getErrorMessage();
    while (rows->readRow() == 1) {
        RecordRow row(*rows);
        RunRecordVariable variable;
        variable.name = row.text("name");
        variable.text = row.whole("is_text") != 0;
        variable.value = row.text("value");
        if (!row.error().empty()) return row.error();
        details.variables.push_back(std::move(variable));
    }
    if (!rows->getErrorMessage().empty()) return rows->getErrorMessage();
    // Empty means both queries completed; the run may still have no segments or variables.
    return std::nullopt;
}

}  // namespace

std::variant<std::optional<RunDetails>, std::string> runDetailsOf(SQLConnection& connection,
                                                                  const std::string& recordId) {
    auto read = runOfRecordId(connection, recordId);
    if (auto* failure = std::get_if<std::string>(&read)) return *failure;
    auto& run = std::get<std::optional<RunOfSensor>>(read);
    if (!run) return std::optional<RunDetails>();
    RunDetails details{std::move(*run), {}, {}};
    // On failure the run just read is discarded and only the message is returned.
    if (auto failure = addDetails(connection, details)) return *failure;
    return std::optional<RunDetails>(std::move(details));
}

std::variant<std::vector<RunDetails>, std::string> runDetailsOfSerialNumber(SQLConnection& connection,
                                                                           const std::string& serialNumber) {
    auto read = runsOfSerialNumber(connection, serialNumber);
    if (auto* failure = std::get_if<std::string>(&read)) return *failure;
    std::vector<RunDetails> runs;
    for (RunOfSensor& run : std::get<std::vector<RunOfSensor>>(read)) {
        RunDetails details{std::move(run), {}, {}};
        // The first failing run ends the call and drops the runs already detailed, so the caller
        // gets either every run or only the error.
        if (auto failure = addDetails(connection, details)) return *failure;
        runs.push_back(std::move(details));
    }
    return runs;
}

}  // namespace host
