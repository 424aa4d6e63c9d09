#pragma once
// A run as the sensor's page shows it: the record (run_record_queries.h)
// with its segments and final variables from the run-record tables, in the
// forms the run record has them (run_record.h).
// Call on the thread that owns the connection.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "basekit/sql_connection.h"
#include "run_record.h"
#include "run_record_queries.h"

namespace host {

struct RunDetails {
    RunOfSensor run;
    std::vector<RunRecordSegment> segments;    // in the order they ran
    std::vector<RunRecordVariable> variables;  // by name
};

// The run of that record id; none when there is no such run.
std::variant<std::optional<RunDetails>, std::string> runDetailsOf(SQLConnection& connection,
                                                                  const std::string& recordId);

// Every run of the serial number, newest first.
std::variant<std::vector<RunDetails>, std::string> runDetailsOfSerialNumber(SQLConnection& connection,
                                                                           const std::string& serialNumber);

}  // namespace host
