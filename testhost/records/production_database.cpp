/*
 * Reads where the registry puts the production database and the station's name, opens that
 * database, checks its catalogue for the run-record tables and the stored first-run column, and
 * writes one run record. PostgreSQL or SQLite is chosen only by whether the registry names a
 * server, and each catalogue query has a form for each. Callers usually go through openWithTables,
 * which opens and then calls requireTables and turns each failure into an exit status.
 * storeRunRecord holds the transaction: it looks for the record id, and insertRows writes the run
 * row, its first-run mark and its child rows, all committed or rolled back together.
 */
#include "production_database.h"

#include <QSysInfo>

#include "basekit/registry_config.h"
#include "first_pass_yield.h"
#include "record_row.h"

namespace host {
namespace {

// A registry key that cannot be opened yields an empty text, so it reads like an empty value:
// SQLite, no database named, and the host name as station.
std::string registryValue(const char* name) {
    RegistryConfig registry;
    if (registry.setStorage(kHostRegistryKey, 0) != 1) return {};
    return registry.getValue(name, "");
}

// The value bound to a column that may be NULL: "?" with the value, or NULL
// written into the statement (never a value of the record).
const char* optionalPlaceholder(const std::optional<std::string>& value, std::vector<SQLParameter>& values) {
    // A value is appended only when "?" is returned, so placeholders and bound values stay aligned
    // while NULL goes in as a literal.
    if (!value) return "NULL";
    values.emplace_back(*value);
    return "?";
}

// Runs inside storeRunRecord's transaction and only returns failure texts, leaving the rollback to
// the caller. first_run is not among the inserted columns; markFirstRunOf sets it, and it must run
// after the run row exists and before the child rows.
std::optional<std::string> insertRows(SQLConnection& connection, const RunRecord& record) {
    // Bound in the order of the first nine columns; testStatus is bound as text through
    // numberText.
    std::vector<SQLParameter> values{record.id,      record.station, record.methodName, record.methodFile,
                                     record.specimen, record.started, record.ended,      record.outcome,
                                     numberText(record.testStatus)};
    std::string sql =
        "INSERT INTO run_records (record_id, station, method_name, method_file, specimen, started, ended, outcome, "
        "test_status, serial_number, firmware_before, firmware_after, failed_segment) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?";
    // Appended in column-list order: a record with only a serial number gives ", ?, NULL, NULL,
    // NULL" and ten bound values.
    for (const auto* optional : {&record.serialNumber, &record.firmwareBefore, &record.firmwareAfter, &record.failedSegment})
        sql += std::string(", ") + optionalPlaceholder(*optional, values);
    sql += ")";
    if (auto failure = runUpdate(connection, sql, values)) return failure;
    // A failure here, such as the unique index refusing a second first run stored by another
    // session, makes the whole record roll back.
    if (auto failure = markFirstRunOf(connection, record.serialNumber, record.station, record.methodName))
        return failure;

    // Segments are numbered from 1 in record order; the counter is reset for warnings, while
    // variables carry no ordinal.
    long long ordinal = 0;
    for (const RunRecordSegment& segment : record.segments) {
        std::string texts;
        // Joined with newlines and no trailing separator: {"a", "b"} stores "a\nb", and an empty
        // list stores an empty text.
        for (const std::string& text : segment.statusTexts) texts += (texts.empty() ? "" : "\n") + text;
        if (auto failure = runUpdate(connection,
                                     "INSERT INTO run_segments (record_id, ordinal, section, class_name, post_test, "
                                     "outcome, failed, seconds, status_texts) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                     {record.id, ++ordinal, segment.section, segment.className,
                                      static_cast<long long>(segment.postTest), segment.outcome,
                                      static_cast<long long>(segment.failed), numberText(segment.seconds), texts}))
            return failure;
    }
    ordinal = 0;
    for (const std::string& warning : record.warnings)
        if (auto failure = runUpdate(connection, "INSERT INTO run_warnings (record_id, ordinal, warning) VALUES (?, ?, ?)",
                                     {record.id, ++ordinal, warning}))
            return failure;
    for (const RunRecordVariable& variable : record.variables)
        if (auto failure = runUpdate(connection,
                                     "INSERT INTO run_variables (record_id, name, is_text, value) VALUES (?, ?, ?, ?)",
                                     {record.id, variable.name, static_cast<long long>(variable.text), variable.value}))
            return failure;
    return std::nullopt;
}

}  // namespace

std::string ProductionDatabase::description() const {
    // Used in every message that names the database.
    if (postgres()) return "the database " + database + " on " + server;
    return "the SQLite file " + database;
}

ProductionDatabase productionDatabaseFromRegistry() {
    return ProductionDatabase{registryValue("SQLServer"), registryValue("SQLDatabase")};
}

std::string stationName() {
    const std::string named = registryValue("StationName");
    // An empty StationName, or an unreadable key, falls back to the machine's host name.
    if (!named.empty()) return named;
    return QSysInfo::machineHostName().toStdString();
}

std::string noDatabaseNamedText() {
    return std::string("no production database is named (registry value SQLDatabase of ") + kHostRegistryKey + ")";
}

std::optional<std::string> openProductionDatabase(SQLConnection& connection, const ProductionDatabase& database) {
    // Returns before the connection is touched when no database is named.
    if (!database.named()) return noDatabaseNamedText();
    connection.setServer(database.server);
    connection.setDatabase(database.database);
    if (connection.open() == 1) return std::nullopt;
    return "cannot open " + database.description() + ": " + connection.getErrorMessage();
}

const std::vector<std::string>& runRecordTables() {
    static const std::vector<std::string> tables{"run_records", "run_segments", "run_warnings", "run_variables"};
    return tables;
}

const std::vector<std::string>& runRecordAndStateTables() {
    // Built once: a copy of the run-record tables with station_states appended last.
    static const std::vector<std::string> tables = [] {
        std::vector<std::string> all = runRecordTables();
        all.emplace_back("station_states");
        return all;
    }();
    return tables;
}

std::variant<std::vector<std::string>, std::string> missingRunRecordTables(SQLConnection& connection,
                                                                          const ProductionDatabase& database,
                                                                          const std::vector<std::string>& tables) {
    // One catalogue lookup per table, with the name bound, in the open database's dialect.
    const std::string query =
        database.postgres()
            ? "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() AND table_name = ?"
            : "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?";
    std::vector<std::string> missing;
    bool hasFirstRunTable = false;
    for (const std::string& table : tables) {
        auto rows = connection.openFromCommand(query, {table});
        if (!rows) return "cannot read the tables of " + database.description() + ": " + connection.getErrorMessage();
        // Any row means the table exists; run_records being present is remembered for the column
        // check.
        if (rows->readRow() != 1)
            missing.push_back(table);
        else if (table == kFirstRunTable)
            hasFirstRunTable = true;
    }
    // A run_records of an older release lacks the stored first runs, which
    // the yield counts and every store keeps: without them a yield would
    // count nothing, so the column is required as a table is.
    if (hasFirstRunTable) {
        // The column is only checked when run_records was asked for and exists, so a missing
        // run_records is reported as a table and not also as a missing column.
        const std::string columns =
            database.postgres() ? "SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                  "current_schema() AND table_name = ? AND column_name = ?"
                                : "SELECT name FROM pragma_table_info(?) WHERE name = ?";
        auto rows = connection.openFromCommand(columns, {std::string(kFirstRunTable), std::string(kFirstRunColumn)});
        if (!rows) return "cannot read the columns of " + database.description() + ": " + connection.getErrorMessage();
        // Reported under the name "run_records.first_run", which missingTablesText recognises and
        // words as a column.
        if (rows->readRow() != 1) missing.push_back(firstRunColumnName());
    }
    return missing;
}

std::string firstRunColumnName() { return std::string(kFirstRunTable) + "." + kFirstRunColumn; }

std::string missingTablesText(const ProductionDatabase& database, const std::vector<std::string>& missing) {
    std::string tables, column;
    for (const std::string& name : missing) {
        if (name == firstRunColumnName())
            column = "the column " + name + " (the stored first runs)";
        else
            tables += (tables.empty() ? "" : ", ") + name;
    }
    std::string lacks;
    if (!tables.empty()) lacks = "the run-record tables (" + tables + ")";
    if (!column.empty()) lacks += (lacks.empty() ? "" : " and ") + column;
    // For missing {"run_warnings", "run_records.first_run"} this gives "... lacks the run-record
    // tables (run_warnings) and the column run_records.first_run (the stored first runs); add them
    // ..."; when only the column is missing it says "add it".
    return database.description() + " lacks " + lacks + "; add " + (tables.empty() ? "it" : "them") +
           " with `tavrix-host db upgrade`";
}

std::optional<HostError> requireTables(SQLConnection& connection, const ProductionDatabase& database,
                                       const std::vector<std::string>& tables) {
    auto missing = missingRunRecordTables(connection, database, tables);
    // A catalogue that cannot be read maps to kExitNoDevice, and missing tables map to
    // kExitBadMethod.
    if (auto* failure = std::get_if<std::string>(&missing)) return HostError{kExitNoDevice, *failure};
    if (const auto& absent = std::get<std::vector<std::string>>(missing); !absent.empty())
        return HostError{kExitBadMethod, missingTablesText(database, absent)};
    return std::nullopt;
}

std::optional<HostError> openWithTables(SQLConnection& connection, const ProductionDatabase& database,
                                        const std::vector<std::string>& tables, DatabaseOpener open) {
    // A named database that fails to open maps to kExitNoDevice, and no name maps to
    // kExitBadMethod; the tables are checked only after a successful open.
    if (auto failure = open(connection, database))
        return HostError{database.named() ? kExitNoDevice : kExitBadMethod, *failure};
    return requireTables(connection, database, tables);
}

std::variant<StoreResult, std::string> storeRunRecord(SQLConnection& connection, const RunRecord& record) {
    // The existence check runs inside the same transaction as the inserts.
    if (connection.beginTransaction() != 1) return "cannot begin a transaction: " + connection.getErrorMessage();
    std::optional<std::string> failure;
    StoreResult result = StoreResult::stored;
    if (auto rows = connection.openFromCommand("SELECT record_id FROM run_records WHERE record_id = ?", {record.id})) {
        // An existing id counts as storedBefore without any comparison of contents; the empty
        // transaction is then committed.
        if (rows->readRow() == 1) result = StoreResult::storedBefore;
    } else {
        failure = connection.getErrorMessage();
    }
    if (!failure && result == StoreResult::stored) failure = insertRows(connection, record);
    if (failure) {
        connection.rollbackTransaction();
        return *failure;
    }
    // A failed commit is rolled back, and the reason is kept from before the rollback so that
    // rollbackTransaction cannot change the message.
    if (connection.commitTransaction() != 1) {
        const std::string reason = "cannot commit: " + connection.getErrorMessage();
        connection.rollbackTransaction();
        return reason;
    }
    return result;
}

}  // namespace host
