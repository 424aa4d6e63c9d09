#pragma once
// Opens the production database for the line's view so that the session
// cannot write: on SQLite the connection answers every change with an error
// (PRAGMA query_only), on PostgreSQL every transaction of the session is
// read-only (and the manual shows a role that can only read, for a server
// that should not trust the program either). Call on the thread that will
// use the connection.
#include <optional>
#include <string>

#include "basekit/sql_connection.h"
#include "production_database.h"

namespace host {

// Empty, or why the database could not be opened read-only.
std::optional<std::string> openReadOnly(SQLConnection& connection, const ProductionDatabase& database);

}  // namespace host
