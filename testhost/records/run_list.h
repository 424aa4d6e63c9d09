#pragma once
// Run records as a list shows them (the station's last runs, the runs
// behind a bar of the line's view), read from a query over run_records.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "basekit/sql_connection.h"

namespace host {

struct ListedRun {
    std::string id;
    std::string station;
    std::string method;        // method name
    std::string serialNumber;  // empty when the record has none
    std::string started;       // ISO 8601 UTC as stored
    std::string outcome;       // "passed", "failed", "interrupted"
    std::optional<std::string> failedSegment;
};

// The rows of `sql` (values bound), which selects record_id, station,
// method_name, serial_number, started, outcome and failed_segment; or why
// they could not be read.
std::variant<std::vector<ListedRun>, std::string> listedRunsOf(SQLConnection& connection, const std::string& sql,
                                                               const std::vector<SQLParameter>& values);

}  // namespace host
