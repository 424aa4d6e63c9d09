#pragma once
// Databases for tests of code that reads the production database: an SQLite
// file or a PostgreSQL database of its own, filled from a script (by default
// the sample schema that the programs install).
//
// PostgreSQL is found through the usual environment: PGHOST (required),
// PGPORT, PGUSER, PGPASSWORD and PGDATABASE (the database in which a scratch
// database is created; the role needs CREATEDB). scripts/postgres-env.sh
// starts a local server and exports them.
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

namespace sqltest {

// The text of the sample schema file of the source tree.
std::string sampleSchemaText();
std::string sampleSchemaPath();

// The server and database values for SQLConnection (and the registry values
// "SQLServer" and "SQLDatabase") that select one database.
struct DatabaseAddress {
    std::string server;    // empty for SQLite
    std::string database;  // file path for SQLite, database name for PostgreSQL
};

// A PostgreSQL database created for one test and dropped with this object.
class ScratchPostgresDatabase {
public:
    // The database filled from the script, or why there is none: no server
    // configured or reachable (the text says which), or the script failed.
    static std::variant<ScratchPostgresDatabase, std::string> create(const std::string& script);

    ScratchPostgresDatabase(ScratchPostgresDatabase&& other) noexcept;
    ScratchPostgresDatabase& operator=(ScratchPostgresDatabase&&) = delete;
    ScratchPostgresDatabase(const ScratchPostgresDatabase&) = delete;
    ~ScratchPostgresDatabase();

    const DatabaseAddress& address() const { return address_; }

private:
    explicit ScratchPostgresDatabase(DatabaseAddress address) : address_(std::move(address)) {}
    DatabaseAddress address_;
    bool owned_ = true;
};

// Why PostgreSQL tests cannot run here, or nothing when a server answers.
std::optional<std::string> postgresUnavailableReason();

// True under CI (CI=true), where the server is always started, so that its
// absence fails the PostgreSQL tests instead of skipping them.
bool postgresRequired();

// Creates an SQLite database file at path from the script (failing the
// running test on error).
DatabaseAddress createSqliteDatabase(const std::string& path, const std::string& script);

}  // namespace sqltest

// In a test body: skips the test, naming why, when no PostgreSQL server
// answers (fails it under CI).
#define SQLTEST_REQUIRE_POSTGRES()                                          \
    do {                                                                     \
        if (auto sqltestWhy = ::sqltest::postgresUnavailableReason()) {      \
            if (::sqltest::postgresRequired()) FAIL() << *sqltestWhy;        \
            GTEST_SKIP() << *sqltestWhy;                                     \
        }                                                                    \
    } while (0)
