#pragma once
// Writes a run's records as its specimens end: to the production database
// that the registry names, through one connection opened for the first
// record and kept for the whole run. A record that cannot be written leaves
// the run's verdict alone: it goes to the spool (for `tavrix-host db flush`)
// and the reason to standard error, in one line, once per reason. Once the
// database has failed a record, the run's later records go to the spool
// without trying it again, so that a run waits for a lost database once.
// When no database is named there is nowhere to send a record later: it is
// neither written nor spooled.
//
// Host thread only.
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "basekit/sql_connection.h"
#include "production_database.h"
#include "run_record.h"

namespace host {

class RunRecorder {
public:
    RunRecorder(ProductionDatabase database, std::string spoolPath, std::ostream& err);
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    // Empty when the record is in the database; else why not and where it
    // was kept, as the report says it.
    std::optional<std::string> record(const RunRecord& record);

private:
    // Empty when stored; else why not.
    std::optional<std::string> store(const RunRecord& record);
    std::optional<std::string> openAndCheck();

    const ProductionDatabase database_;
    const std::string spoolPath_;
    std::ostream& err_;
    SQLConnection connection_;
    bool open_ = false;
    std::optional<std::string> unavailable_;  // why the database takes no more records in this run
    std::set<std::string> told_;              // reasons said on standard error
};

}  // namespace host
