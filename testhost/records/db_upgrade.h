#pragma once
// tavrix-host db upgrade: adds the run-record tables (run-records.sql) to
// the production database that the registry names, SQLite or PostgreSQL,
// in one transaction; the tables it has already stay as they are. A
// run_records of an older release gets the column of the stored first runs,
// each run marked from its definition (first_pass_yield.h), with its
// indexes.
#include <iosfwd>

namespace host {

// kExitPassed when the tables are there afterwards; kExitNoDevice when the
// database cannot be opened; kExitBadMethod when none is named or a
// statement fails. Messages go to err.
int upgradeDatabase(std::ostream& out, std::ostream& err);

}  // namespace host
