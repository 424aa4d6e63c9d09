#pragma once
// tavrix-host db init FILE [--schema SCHEMA] [--force]: creates an SQLite
// production database from the schema file (by default the sample schema
// installed beside the example method) with the run-record tables beside
// its own.
#include <iosfwd>
#include <string>

#include "host_exit.h"

namespace host {

struct DbInitCommand {
    std::string databasePath;
    std::string schemaPath;  // empty: defaultSchemaPath()
    bool force = false;      // replace an existing file
};

// share/tavrix-analog/data/production-database.sql beside the program's
// folder (the build tree has the same layout).
std::string defaultSchemaPath();

// Creates the database. kExitPassed, or kExitBadMethod when the schema file
// cannot be read or one of its statements fails or the file exists without
// force, or kExitNoDevice when the database file cannot be written; the
// reason goes to err.
int initDatabase(const DbInitCommand& command, std::ostream& out, std::ostream& err);

}  // namespace host
