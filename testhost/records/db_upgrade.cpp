#include "db_upgrade.h"

#include <ostream>

#include "basekit/sql_script.h"
#include "host_exit.h"
#include "production_database.h"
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
    auto missing = missingRunRecordTables(connection, database, runRecordAndStateTables());
    if (auto* failure = std::get_if<std::string>(&missing)) {
        err << "tavrix-host: " << *failure << "\n";
        return kExitNoDevice;
    }
    if (std::get<std::vector<std::string>>(missing).empty()) {
        out << database.description() << " has the run-record tables already\n";
        return kExitPassed;
    }
    if (connection.beginTransaction() != 1) {
        err << "tavrix-host: cannot begin a transaction on " << database.description() << ": "
            << connection.getErrorMessage() << "\n";
        return kExitNoDevice;
    }
    if (auto failure = sqlscript::run(connection, runRecordsSchema())) {
        connection.rollbackTransaction();
        err << "tavrix-host: cannot add the run-record tables to " << database.description() << ": " << *failure << "\n";
        return kExitBadMethod;
    }
    if (connection.commitTransaction() != 1) {
        err << "tavrix-host: cannot add the run-record tables to " << database.description() << ": "
            << connection.getErrorMessage() << "\n";
        connection.rollbackTransaction();
        return kExitNoDevice;
    }
    out << "added the run-record tables to " << database.description() << "\n";
    return kExitPassed;
}

}  // namespace host
