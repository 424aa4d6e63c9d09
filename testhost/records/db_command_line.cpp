/*
 * Turns the words after "db" into one of three commands, or into a kExitBadMethod error with its
 * message.
 */
#include "db_command_line.h"

namespace host {
namespace {

HostError badArgument(const std::string& text) { return HostError{kExitBadMethod, text}; }

std::variant<DbCommand, HostError> parseInit(const std::vector<std::string>& args) {
    DbInitCommand command;
    // Starts at 1 to skip "init". Options may come before or after the file, and only one
    // positional word is taken: "init a.db --force" gives databasePath "a.db" and force true.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--schema") {
            // --schema takes the next word as its value, even one that begins with "--".
            if (i + 1 >= args.size()) return badArgument("--schema needs a value");
            command.schemaPath = args[++i];
        } else if (arg == "--force") {
            command.force = true;
        } else if (arg.starts_with("--")) {
            return badArgument("unknown option '" + arg + "'");
        } else if (command.databasePath.empty()) {
            command.databasePath = arg;
        } else {
            return badArgument("db init takes one database file, not also '" + arg + "'");
        }
    }
    if (command.databasePath.empty()) return badArgument("db init needs a database file");
    return DbCommand{command};
}

}  // namespace

std::variant<DbCommand, HostError> parseDbArguments(const std::vector<std::string>& args) {
    // The command word is matched exactly, so "Init" is an unknown command.
    if (args.empty()) return badArgument("db needs a command (init, upgrade or flush)");
    const std::string& command = args[0];
    if (command == "init") return parseInit(args);
    if (command != "upgrade" && command != "flush")
        return badArgument("unknown db command '" + command + "' (init, upgrade or flush)");
    // upgrade and flush work on the registry's database, so any further word is refused rather
    // than ignored.
    if (args.size() > 1)
        return badArgument("db " + command + " takes no arguments: it works on the database that the registry names, not '" +
                           args[1] + "'");
    if (command == "upgrade") return DbCommand{DbUpgradeCommand{}};
    return DbCommand{DbFlushCommand{}};
}

}  // namespace host
