#pragma once
// The production database as the registry names it for this station, and
// the run-record tables in it (run-records.sql): finding them, adding them,
// writing one record.
//
// Registry key "\HKEY_LOCAL_MACHINE\SOFTWARE\Velmor Systems\QTX":
//   SQLServer    empty: an SQLite file; else the PostgreSQL server
//   SQLDatabase  the file's path, or the server's database
//   StationName  this station's name in the run records (default: the
//                machine's host name)
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "basekit/sql_connection.h"
#include "host_exit.h"
#include "run_record.h"

namespace host {

inline constexpr const char* kHostRegistryKey = "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX";

struct ProductionDatabase {
    std::string server;    // empty: SQLite
    std::string database;  // empty: none named

    bool named() const { return !database.empty(); }
    bool postgres() const { return !server.empty(); }
    // "the SQLite file /x/production.db", "the database line1 on db1".
    std::string description() const;
};

ProductionDatabase productionDatabaseFromRegistry();
std::string stationName();

// Why the registry names no database, for messages.
std::string noDatabaseNamedText();

// Opens the database; empty, or why it failed (naming the database).
std::optional<std::string> openProductionDatabase(SQLConnection& connection, const ProductionDatabase& database);

// The run-record tables, in the order they are created.
const std::vector<std::string>& runRecordTables();
// Those and the stations' states (station_state.h), which the line's view
// reads and `db upgrade` adds; history and yield need only the former.
const std::vector<std::string>& runRecordAndStateTables();

// The tables (of `tables`) that the open database lacks (none: empty), or
// why the catalogue could not be read. When run_records is among them and
// there, but without the stored first runs (first_pass_yield.h), the column
// is missing too, as firstRunColumnName().
std::variant<std::vector<std::string>, std::string> missingRunRecordTables(
    SQLConnection& connection, const ProductionDatabase& database,
    const std::vector<std::string>& tables = runRecordTables());
// "run_records.first_run".
std::string firstRunColumnName();
// "the SQLite file X lacks the run-record tables (run_records, ...); add
// them with `tavrix-host db upgrade`"; the column is named as a column.
std::string missingTablesText(const ProductionDatabase& database, const std::vector<std::string>& missing);

// Empty when the open database has all of `tables`; else kExitNoDevice when
// its catalogue cannot be read, kExitBadMethod when tables are missing
// (missingTablesText), with the message.
std::optional<HostError> requireTables(SQLConnection& connection, const ProductionDatabase& database,
                                       const std::vector<std::string>& tables = runRecordTables());

// Opens the database with `open` (openProductionDatabase, or a variant of
// it) and requires the tables: empty, or the exit status with the message
// (a database that cannot be opened: kExitNoDevice, none named:
// kExitBadMethod).
using DatabaseOpener = std::optional<std::string> (*)(SQLConnection&, const ProductionDatabase&);
std::optional<HostError> openWithTables(SQLConnection& connection, const ProductionDatabase& database,
                                        const std::vector<std::string>& tables = runRecordTables(),
                                        DatabaseOpener open = openProductionDatabase);

enum class StoreResult {
    stored,
    storedBefore,  // a record of that id is there already: nothing written
};

// Writes the record, its segments, warnings and variables in one
// transaction; on failure nothing is written and the text says why.
std::variant<StoreResult, std::string> storeRunRecord(SQLConnection& connection, const RunRecord& record);

}  // namespace host
