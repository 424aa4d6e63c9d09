#pragma once
// A run as the sensor's page shows it: the record (run_record_queries.h)
// with its segments and final variables from the run-record tables.
// Call on the thread that owns the connection.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "basekit/sql_connection.h"
#include "run_record_queries.h"

namespace host {

struct RunSegmentRow {
    std::string section;
    std::string className;
    bool postTest = false;
    std::string outcome;  // next, post-test, not run or stopped
    bool failed = false;
    double seconds = 0.0;
    std::vector<std::string> statusTexts;
};

struct RunVariableRow {
    std::string name;
    bool text = false;
    std::string value;
};

struct RunDetails {
    RunOfSensor run;
    std::vector<RunSegmentRow> segments;  // in the order they ran
    std::vector<RunVariableRow> variables;  // by name
};

// The run of that record id; none when there is no such run.
std::variant<std::optional<RunDetails>, std::string> runDetailsOf(SQLConnection& connection,
                                                                  const std::string& recordId);

// Every run of the serial number, newest first.
std::variant<std::vector<RunDetails>, std::string> runDetailsOfSerialNumber(SQLConnection& connection,
                                                                           const std::string& serialNumber);

}  // namespace host
