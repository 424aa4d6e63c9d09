#pragma once
// Creating a production database from a script (the schema file with its
// sample rows, or a test's own tables).
#include <optional>
#include <string>

class SQLConnection;

namespace sqlscript {

// Runs each statement of the script on the open connection, in order, and
// stops at the first that fails. Empty on success, else the failing
// statement's number (from 1), its text and the driver's message.
std::optional<std::string> run(SQLConnection& connection, const std::string& script);

enum class Replace { never, existing };

struct CreateFailure {
    enum class Cause {
        statement,    // a statement of the script failed
        exists,       // the path exists and replace is never
        destination,  // the file cannot be written there
    };
    Cause cause;
    std::string message;  // names the path or the statement
};

// Creates the SQLite file at path from the script, whole or not at all: the
// script runs into a temporary file beside the path, which then takes the
// path's name. An existing file stays untouched unless replace is existing.
// Empty on success, else what went wrong.
std::optional<CreateFailure> createSqliteDatabase(const std::string& path, const std::string& script,
                                                  Replace replace);

}  // namespace sqlscript
