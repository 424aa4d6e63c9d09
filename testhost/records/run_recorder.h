#pragma once
// Writes a run's records as its specimens end, in two steps so that a
// process killed at any moment leaves each record somewhere:
//   1. journal(): the record is appended to the journal (the spool) and
//      synced to the disk;
//   2. send(): it goes to the production database that the registry names,
//      in a transaction of its own, through one connection opened for the
//      first record and kept for the whole run; once committed, its journal
//      entry is taken out. One the database does not take stays in the
//      journal with the reason, for `tavrix-host db flush`; the record id
//      makes a second send a no-op. Once the database has taken a record,
//      what earlier runs left in the journal (a process that ended before
//      its record reached the database, or a database that was away) is
//      sent as `db flush` sends it, each record exactly once; a database
//      that is away is thus waited for once, by the run's own record.
// A record that cannot be written leaves the run's verdict alone; the reason
// goes to standard error, in one line, once per reason. Once the database
// has failed a record, the run's later records stay in the journal without
// trying it again, so that a run waits for a lost database once. When no
// database is named there is nowhere to send a record later: it is neither
// journalled nor written.
//
// The engine's thread only.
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

    // Step 1. Empty once the record is in the journal (or no database is
    // named); else why not.
    std::optional<std::string> journal(const RunRecord& record);
    // Step 2. Empty when the record is in the database; else why not and
    // where it waits, as the report says it.
    std::optional<std::string> send(const RunRecord& record);
    // Step 2 left for later (a run that a signal stopped does not wait on
    // the database again): why the record waits, and where.
    std::string keep(const RunRecord& record, const std::string& reason);

private:
    // Empty when stored; else why not.
    std::optional<std::string> store(const RunRecord& record);
    std::optional<std::string> openAndCheck();
    void tell(const std::string& reason);

    const ProductionDatabase database_;
    const std::string spoolPath_;
    std::ostream& err_;
    SQLConnection connection_;
    bool open_ = false;
    std::optional<std::string> unavailable_;  // why the database takes no more records in this run
    std::set<std::string> journalled_;        // ids of this run's records in the journal
    bool leftoversSent_ = false;              // what earlier runs left, once a run
    std::set<std::string> told_;              // reasons said on standard error
};

}  // namespace host
