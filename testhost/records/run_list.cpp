/*
 * Runs a query chosen by the caller and turns each row into a ListedRun through RecordRow. A
 * column or cursor error makes it return that message instead of a partial list.
 */
#include "run_list.h"

#include "record_row.h"

namespace host {

std::variant<std::vector<ListedRun>, std::string> listedRunsOf(SQLConnection& connection, const std::string& sql,
                                                               const std::vector<SQLParameter>& values) {
    auto rows = connection.openFromCommand(sql, values);
    if (!rows) return connection.getErrorMessage();
    std::vector<ListedRun> runs;
    // Only a result of 1 counts as a row. Any other value ends the loop, and the cursor's error
    // message below tells a read failure from the end of the rows.
    while (rows->readRow() == 1) {
        RecordRow row(*rows);
        ListedRun run;
        run.id = row.text("record_id");
        run.station = row.text("station");
        run.method = row.text("method_name");
        run.serialNumber = row.text("serial_number");
        run.started = row.text("started");
        run.outcome = row.text("outcome");
        run.failedSegment = row.optionalText("failed_segment");
        if (!row.error().empty()) return row.error();
        runs.push_back(std::move(run));
    }
    if (!rows->getErrorMessage().empty()) return rows->getErrorMessage();
    return runs;
}

}  // namespace host
