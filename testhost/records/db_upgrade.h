#pragma once
// tavrix-host db upgrade: adds the run-record tables (run-records.sql) to
// the production database that the registry names, SQLite or PostgreSQL,
// in one transaction; the tables it has already stay as they are.
#include <iosfwd>

namespace host {

// kExitPassed when the tables are there afterwards; kExitNoDevice when the
// database cannot be opened; kExitBadMethod when none is named or a
// statement fails. Messages go to err.
int upgradeDatabase(std::ostream& out, std::ostream& err);

}  // namespace host
