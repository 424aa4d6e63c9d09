#include "read_only_session.h"

namespace host {

std::optional<std::string> openReadOnly(SQLConnection& connection, const ProductionDatabase& database) {
    if (auto failure = openProductionDatabase(connection, database)) return failure;
    // The thread keeps its database handle for the next open, setting and
    // all; setting it again each time costs one round trip and makes sure.
    const char* statement = database.postgres() ? "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"
                                                : "PRAGMA query_only = 1";
    long count = 0;
    if (connection.runUpdateCommand(statement, count) == 1) return std::nullopt;
    return "cannot make the session of " + database.description() + " read-only: " + connection.getErrorMessage();
}

}  // namespace host
