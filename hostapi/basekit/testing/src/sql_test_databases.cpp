/*
 * Provides databases for tests: it reads the sample schema, checks that the PostgreSQL server
 * named by the environment answers, creates and drops uniquely named scratch PostgreSQL databases
 * through a maintenance connection, and builds SQLite files from scripts. Each connection is
 * opened through openAt, which sets the server and database before open. The helpers either return
 * the failure as text or add a non-fatal gtest failure, so the calling test decides whether to go
 * on.
 */
#include "basekit/testing/sql_test_databases.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <utility>

#include "basekit/sql_connection.h"
#include "basekit/sql_script.h"
#include "platform/testing/temp_dir.h"

namespace sqltest {
namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// The database in which scratch databases are created and dropped.
DatabaseAddress maintenanceAddress() {
    const std::string database = environmentValue("PGDATABASE");
    // When PGDATABASE is unset, the maintenance database is "postgres".
    return {environmentValue("PGHOST"), database.empty() ? std::string("postgres") : database};
}

bool openAt(SQLConnection& connection, const DatabaseAddress& address) {
    connection.setServer(address.server);
    connection.setDatabase(address.database);
    // open reports success as 1; any other value counts as failure here.
    return connection.open() == 1;
}

}  // namespace

std::string sampleSchemaPath() { return TAVRIX_SAMPLE_SCHEMA; }

std::string sampleSchemaText() {
    const std::string text = testsupport::TempDir::read(sampleSchemaPath());
    if (text.empty()) ADD_FAILURE() << "cannot read the sample schema " << sampleSchemaPath();
    return text;
}

std::optional<std::string> postgresUnavailableReason() {
    const DatabaseAddress address = maintenanceAddress();
    if (address.server.empty())
        return std::string("no PostgreSQL server configured: PGHOST is not set "
                           "(source scripts/postgres-env.sh to start one and set PGHOST, PGUSER, PGPASSWORD, PGDATABASE)");
    SQLConnection connection;
    // A real open is tried, so a PGHOST that is set but down still gives a reason, with the
    // connection's own error text.
    if (!openAt(connection, address)) return "PostgreSQL server not reachable: " + connection.getErrorMessage();
    return std::nullopt;
}

bool postgresRequired() { return environmentValue("CI") == "true"; }

std::variant<ScratchPostgresDatabase, std::string> ScratchPostgresDatabase::create(const std::string& script) {
    static std::atomic<unsigned> counter{0};
    if (auto why = postgresUnavailableReason()) return *why;
    // The process id plus a counter that starts at 1 gives names such as tavrix_scratch_4321_1 and
    // then tavrix_scratch_4321_2. This keeps separate test processes, and repeated calls in one
    // process, from colliding.
    const std::string name =
        "tavrix_scratch_" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1) + 1);
    {
        // The maintenance connection lives only in this block, so it is closed before the scratch
        // database is opened.
        SQLConnection maintenance;
        long count = 0;
        if (!openAt(maintenance, maintenanceAddress()) ||
            maintenance.runUpdateCommand("CREATE DATABASE " + name, count) != 1)
            return "cannot create the scratch database " + name + ": " + maintenance.getErrorMessage();
    }
    // The owning object exists before the open and the fill. If either one fails, the returned
    // text leaves it behind, and its destructor drops the half-made database.
    ScratchPostgresDatabase scratch(DatabaseAddress{maintenanceAddress().server, name});
    SQLConnection connection;
    if (!openAt(connection, scratch.address())) return "cannot open " + name + ": " + connection.getErrorMessage();
    if (auto failure = sqlscript::run(connection, script)) return "cannot fill " + name + ": " + *failure;
    return scratch;
}

// Clearing owned_ in the moved-from object means only one destructor drops the database, even when
// create moves scratch into the variant it returns.
ScratchPostgresDatabase::ScratchPostgresDatabase(ScratchPostgresDatabase&& other) noexcept
    : address_(std::move(other.address_)), owned_(std::exchange(other.owned_, false)) {}

ScratchPostgresDatabase::~ScratchPostgresDatabase() {
    if (!owned_) return;
    SQLConnection maintenance;
    long count = 0;
    // WITH (FORCE) makes PostgreSQL end any sessions still connected to the database, which would
    // otherwise stop the drop.
    if (!openAt(maintenance, maintenanceAddress()) ||
        maintenance.runUpdateCommand("DROP DATABASE IF EXISTS " + address_.database + " WITH (FORCE)", count) != 1)
        ADD_FAILURE() << "cannot drop the scratch database " << address_.database << ": "
                      << maintenance.getErrorMessage();
}

DatabaseAddress createSqliteDatabase(const std::string& path, const std::string& script) {
    if (auto failure = sqlscript::createSqliteDatabase(path, script, sqlscript::Replace::existing))
        ADD_FAILURE() << "cannot create the SQLite database " << path << ": " << failure->message;
    // An empty server selects SQLite. The address is returned even when creation failed, and the
    // failure is already recorded on the test.
    return {std::string(), path};
}

}  // namespace sqltest
