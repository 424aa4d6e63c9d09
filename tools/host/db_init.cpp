/*
 * Carries out `db init`: parseDbArguments turns the words after `db` into a DbInitCommand, and
 * initDatabase reads the schema script and has sqlscript create a SQLite database from it. The
 * schema is the one named with --schema or the one installed beside the program. Every failure is
 * written to err with the program's prefix and returned as an exit status.
 */
#include "db_init.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "basekit/sql_script.h"
#include "platform/registry.h"

namespace fs = std::filesystem;

namespace host {
namespace {

// Argument errors share the bad-method exit status.
HostError badArgument(const std::string& text) { return HostError{kExitBadMethod, text}; }

// A schema of a few tables and rows is a few kilobytes; a larger file is
// not one.
constexpr std::uintmax_t kMaxSchemaBytes = 16u << 20;

}  // namespace

// "init --force a.db" sets force with path a.db; a second path, an unknown option or --schema as
// the last word is an error.
std::variant<DbInitCommand, HostError> parseDbArguments(const std::vector<std::string>& args) {
    if (args.empty() || args[0] != "init")
        return badArgument(args.empty() ? "db needs a command (init)" : "unknown db command '" + args[0] + "' (init)");
    DbInitCommand command;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--schema") {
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
    return command;
}

// A program in prefix/bin uses prefix/share/tavrix-analog/data/production-database.sql; when its
// folder is unknown the path is taken from the working directory.
std::string defaultSchemaPath() {
    const fs::path relative = fs::path("share") / "tavrix-analog" / "data" / "production-database.sql";
    const std::string programFolder = platform::executableDirectory();
    if (programFolder.empty()) return relative.string();
    return (fs::path(programFolder) / ".." / relative).lexically_normal().string();
}

int initDatabase(const DbInitCommand& command, std::ostream& out, std::ostream& err) {
    const std::string schemaPath = command.schemaPath.empty() ? defaultSchemaPath() : command.schemaPath;
    std::error_code error;
    // Any error reaching the path counts as not found.
    if (!fs::is_regular_file(schemaPath, error)) {
        err << "tavrix-host: schema file not found: " << schemaPath << "\n";
        return kExitBadMethod;
    }
    // On error file_size gives the largest value, so an unreadable size is also refused as too
    // large.
    if (fs::file_size(schemaPath, error) > kMaxSchemaBytes) {
        err << "tavrix-host: schema file too large (over " << kMaxSchemaBytes << " bytes): " << schemaPath << "\n";
        return kExitBadMethod;
    }
    std::ifstream in(schemaPath, std::ios::binary);
    std::ostringstream script;
    script << in.rdbuf();
    // A file that could not be opened leaves the stream failed.
    if (!in) {
        err << "tavrix-host: cannot read the schema file " << schemaPath << "\n";
        return kExitBadMethod;
    }
    // Without --force an existing database is an error that suggests the option.
    const auto replace = command.force ? sqlscript::Replace::existing : sqlscript::Replace::never;
    if (auto failure = sqlscript::createSqliteDatabase(command.databasePath, script.str(), replace)) {
        using Cause = sqlscript::CreateFailure::Cause;
        err << "tavrix-host: " << failure->message;
        if (failure->cause == Cause::exists) err << " (replace it with --force)";
        if (failure->cause == Cause::statement) err << "\n(in the schema file " << schemaPath << ")";
        err << "\n";
        // A destination failure gets the no-device status; every other failure the bad-method one.
        return failure->cause == Cause::destination ? kExitNoDevice : kExitBadMethod;
    }
    out << "created " << command.databasePath << " from " << schemaPath << "\n";
    return kExitPassed;
}

}  // namespace host
