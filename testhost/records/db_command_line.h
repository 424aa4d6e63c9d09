#pragma once
// The arguments of `tavrix-host db`:
//   db init FILE [--schema SCHEMA] [--force]   a new SQLite production database
//   db upgrade                                 the run-record tables added to the registry's database
//   db flush                                   the spooled run records sent to it
#include <string>
#include <variant>
#include <vector>

#include "db_init.h"
#include "host_exit.h"

namespace host {

struct DbUpgradeCommand {};
struct DbFlushCommand {};

using DbCommand = std::variant<DbInitCommand, DbUpgradeCommand, DbFlushCommand>;

// The arguments after "db", or kExitBadMethod with what was wrong.
std::variant<DbCommand, HostError> parseDbArguments(const std::vector<std::string>& args);

}  // namespace host
