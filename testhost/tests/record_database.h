#pragma once
// What the tests of the run records share: a production database on either
// engine (an SQLite file, or a PostgreSQL database of its own that is
// dropped with the fixture), the registry file that names it with the
// station, a scratch user data folder that holds the spool, runs stored as
// the host stores them (or written straight into the tables of an older
// release), and their rows read back.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "basekit/sql_connection.h"
#include "basekit/testing/sql_test_databases.h"
#include "platform/testing/temp_dir.h"
#include "production_database.h"
#include "run_record.h"

namespace recordtest {

enum class Engine { sqlite, postgres };

inline std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::sqlite ? "SQLite" : "PostgreSQL";
}

inline std::string runRecordsSchemaText() { return testsupport::TempDir::read(TAVRIX_RUN_RECORDS_SCHEMA); }

// Values of the columns of every row of a query, joined with "|" per row.
using Rows = std::vector<std::string>;

class RecordDatabase {
public:
    // Made from `script` on the engine (SQLite: the file at sqlitePath); on
    // PostgreSQL it may be unavailable (see unavailable()).
    RecordDatabase(Engine engine, const std::string& script, const std::string& sqlitePath) {
        if (engine == Engine::sqlite) {
            address_ = sqltest::createSqliteDatabase(sqlitePath, script);
            return;
        }
        auto made = sqltest::ScratchPostgresDatabase::create(script);
        if (auto* why = std::get_if<std::string>(&made)) {
            unavailable_ = *why;
            return;
        }
        postgres_ = std::make_unique<sqltest::ScratchPostgresDatabase>(
            std::move(std::get<sqltest::ScratchPostgresDatabase>(made)));
        address_ = postgres_->address();
    }

    const std::optional<std::string>& unavailable() const { return unavailable_; }
    const sqltest::DatabaseAddress& address() const { return address_; }

    // The text of a registry file naming the database and the station.
    std::string registryText(const std::string& station) const {
        return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nSQLServer=" + address_.server +
               "\nSQLDatabase=" + address_.database + "\nStationName=" + station + "\n";
    }

    // An open connection, failing the test when there is none.
    std::unique_ptr<SQLConnection> connect() const {
        auto connection = std::make_unique<SQLConnection>();
        connection->setServer(address_.server);
        connection->setDatabase(address_.database);
        EXPECT_EQ(connection->open(), 1) << connection->getErrorMessage();
        return connection;
    }

    // The rows of the query (values bound), in the query's order; NULL reads "<null>".
    Rows rows(const std::string& sql, const std::vector<std::string>& columns,
              const std::vector<SQLParameter>& values = {}) const {
        auto connection = connect();
        auto result = connection->openFromCommand(sql, values);
        if (!result) return {"query failed: " + connection->getErrorMessage()};
        Rows out;
        while (result->readRow() == 1) {
            std::string line;
            for (const std::string& column : columns) {
                std::string value;
                if (result->getValue(column, value, "<null>") != 1) value = "<missing " + column + ">";
                line += (line.empty() ? "" : "|") + value;
            }
            out.push_back(line);
        }
        return out;
    }

    void run(const std::string& sql, const std::vector<SQLParameter>& values = {}) const {
        auto connection = connect();
        long count = 0;
        EXPECT_EQ(connection->runUpdateCommand(sql, values, count), 1) << sql << ": " << connection->getErrorMessage();
    }

private:
    sqltest::DatabaseAddress address_;
    std::unique_ptr<sqltest::ScratchPostgresDatabase> postgres_;
    std::optional<std::string> unavailable_;
};

// Sets an environment variable for the life of the object; the time zone
// follows TZ at once.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        ::setenv(name, value.c_str(), 1);
        ::tzset();
    }
    ~ScopedEnvironment() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
        ::tzset();
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// A run record written straight into the tables, with its warnings.
struct FixtureRun {
    const char* id;
    const char* station;
    const char* method;
    const char* serial;  // null: none
    const char* started;
    const char* outcome;
    const char* failedSegment;  // null: none
    std::vector<std::string> warnings = {};
};

// The run as the host's record of it (a failed segment leaves _TestStatus 30).
inline host::RunRecord recordOf(const FixtureRun& run) {
    host::RunRecord record;
    record.id = run.id;
    record.station = run.station;
    record.methodName = run.method;
    record.methodFile = "/methods/test.method";
    record.specimen = "Specimen 1";
    record.started = run.started;
    record.ended = run.started;
    record.outcome = run.outcome;
    record.testStatus = run.failedSegment ? 30.0 : 0.0;
    if (run.serial) record.serialNumber = run.serial;
    if (run.failedSegment) record.failedSegment = run.failedSegment;
    record.warnings = run.warnings;
    return record;
}

// Stores the run as every station and `db flush` do (host::storeRunRecord),
// marking its first run.
inline void insertRun(const RecordDatabase& database, const FixtureRun& run) {
    auto connection = database.connect();
    const auto stored = host::storeRunRecord(*connection, recordOf(run));
    if (const auto* failure = std::get_if<std::string>(&stored)) ADD_FAILURE() << run.id << ": " << *failure;
}

// The script that turns the run-record tables into those of the release
// before the first runs were stored (run after runRecordsSchemaText()).
inline std::string olderReleaseScript() {
    return "DROP INDEX run_records_first_runs;\nDROP INDEX run_records_one_first_run;\n"
           "ALTER TABLE run_records DROP COLUMN first_run;\n";
}

// The run written straight into the tables, as the release before the
// stored first runs wrote it.
inline void insertRunAsOlderRelease(const RecordDatabase& database, const FixtureRun& run) {
    std::vector<SQLParameter> values{std::string(run.id), std::string(run.station), std::string(run.method),
                                     std::string("/methods/test.method"), std::string("Specimen 1"),
                                     std::string(run.started), std::string(run.started), std::string(run.outcome),
                                     std::string(run.failedSegment ? "30" : "0")};
    std::string sql =
        "INSERT INTO run_records (record_id, station, method_name, method_file, specimen, started, ended, outcome, "
        "test_status, serial_number, failed_segment) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?";
    for (const char* optional : {run.serial, run.failedSegment}) {
        sql += optional ? ", ?" : ", NULL";
        if (optional) values.emplace_back(std::string(optional));
    }
    database.run(sql + ")", values);
    long long ordinal = 0;
    for (const std::string& warning : run.warnings)
        database.run("INSERT INTO run_warnings (record_id, ordinal, warning) VALUES (?, ?, ?)",
                     {std::string(run.id), ++ordinal, warning});
}

// In a test body: skips (under CI fails) a PostgreSQL case without a server.
#define RECORDTEST_REQUIRE(database)                                     \
    do {                                                                 \
        if (const auto& recordtestWhy = (database).unavailable()) {     \
            if (::sqltest::postgresRequired()) FAIL() << *recordtestWhy; \
            GTEST_SKIP() << *recordtestWhy;                              \
        }                                                                \
    } while (0)

}  // namespace recordtest
