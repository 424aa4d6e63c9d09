/*
 * Adds whatever run-record tables and first-run column the registry's database lacks, all in one
 * transaction. upgradeDatabase opens the database and asks missingRunRecordTables which of
 * runRecordAndStateTables are absent. When the column is among them, it adds the column and marks
 * the first runs. It then runs the run-records script and commits, rolling back if any step fails.
 */
#include "db_upgrade.h"

#include <algorithm>
#include <ostream>

#include "basekit/sql_script.h"
#include "first_pass_yield.h"
#include "host_exit.h"
#include "production_database.h"
#include "record_row.h"
#include "run_records_schema.h"

namespace host {

int upgradeDatabase(std::ostream& out, std::ostream& err) {
    const ProductionDatabase database = productionDatabaseFromRegistry();
    if (!database.named()) {
        err << "tavrix-host: " << noDatabaseNamedText() << "\n";
        return kExitBadMethod;
    }
    SQLConnection connection;
    if (auto failure = openProductionDatabase(connection, database)) {
        err << "tavrix-host: " << *failure << "\n";
        return kExitNoDevice;
    }
    // The list can name the first-run column as well as tables. An empty list means there is
    // nothing to do, so no transaction is begun.
    auto missing = missingRunRecordTables(connection, database, runRecordAndStateTables());
    if (auto* failure = std::get_if<std::string>(&missing)) {
        err << "tavrix-host: " << *failure << "\n";
        return kExitNoDevice;
    }
    const std::vector<std::string>& absent = std::get<std::vector<std::string>>(missing);
    if (absent.empty()) {
        out << database.description() << " has the run-record tables already\n";
        return kExitPassed;
    }
    if (connection.beginTransaction() != 1) {
        err << "tavrix-host: cannot begin a transaction on " << database.description() << ": "
            << connection.getErrorMessage() << "\n";
        return kExitNoDevice;
    }
    // The column before the script: the script's indexes on the first runs
    // need it, and every run of the table is marked before the unique index
    // on a key's first run is made.
    const bool addColumn = std::find(absent.begin(), absent.end(), firstRunColumnName()) != absent.end();
    // Tables count as added only when something besides the column was missing: a list holding
    // just the column gives addColumn true and addTables false.
    const bool addTables = absent.size() > (addColumn ? 1u : 0u);
    std::optional<std::string> failure;
    if (addColumn) {
        failure = runUpdate(connection,
                            std::string("ALTER TABLE ") + kFirstRunTable + " ADD COLUMN " + kFirstRunColumn + " SMALLINT",
                            {});
        if (!failure) failure = markFirstRuns(connection);
    }
    // The whole script runs even when only the column was missing; the tables that already exist
    // stay as they are.
    if (!failure) failure = sqlscript::run(connection, runRecordsSchema());
    if (failure) {
        // A failing step rolls everything back, so the column is never left added without its
        // marks.
        connection.rollbackTransaction();
        err << "tavrix-host: cannot add the run-record tables to " << database.description() << ": " << *failure << "\n";
        return kExitBadMethod;
    }
    // A failed commit is reported as kExitNoDevice, unlike a failed statement, which gives
    // kExitBadMethod.
    if (connection.commitTransaction() != 1) {
        err << "tavrix-host: cannot add the run-record tables to " << database.description() << ": "
            << connection.getErrorMessage() << "\n";
        connection.rollbackTransaction();
        return kExitNoDevice;
    }
    if (addTables) out << "added the run-record tables to " << database.description() << "\n";
    if (addColumn)
        out << "added the column " << firstRunColumnName() << " to " << database.description()
            << " and marked the first run of every serial number\n";
    return kExitPassed;
}

}  // namespace host
