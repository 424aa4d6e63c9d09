/*
 * Creates a new SQLite production database from a schema file plus the run-record tables.
 * initDatabase picks the schema path and checks that it names a regular file of bounded size. It
 * then reads the file whole, appends runRecordsSchema, and hands the script to
 * sqlscript::createSqliteDatabase, turning each failure cause into an exit code.
 */
#include "db_init.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "basekit/sql_script.h"
#include "platform/registry.h"
#include "run_records_schema.h"

namespace fs = std::filesystem;

namespace host {
namespace {

// A schema of a few tables and rows is a few kilobytes; a larger file is
// not one.
constexpr std::uintmax_t kMaxSchemaBytes = 16u << 20;

}  // namespace

// Resolved as ../share/... from the executable's folder: /opt/x/bin gives
// /opt/x/share/tavrix-analog/data/production-database.sql. When no folder is known, the relative
// path is left to the working directory.
std::string defaultSchemaPath() {
    const fs::path relative = fs::path("share") / "tavrix-analog" / "data" / "production-database.sql";
    const std::string programFolder = platform::executableDirectory();
    if (programFolder.empty()) return relative.string();
    return (fs::path(programFolder) / ".." / relative).lexically_normal().string();
}

int initDatabase(const DbInitCommand& command, std::ostream& out, std::ostream& err) {
    const std::string schemaPath = command.schemaPath.empty() ? defaultSchemaPath() : command.schemaPath;
    std::error_code error;
    if (!fs::is_regular_file(schemaPath, error)) {
        err << "tavrix-host: schema file not found: " << schemaPath << "\n";
        return kExitBadMethod;
    }
    if (fs::file_size(schemaPath, error) > kMaxSchemaBytes) {
        err << "tavrix-host: schema file too large (over " << kMaxSchemaBytes << " bytes): " << schemaPath << "\n";
        return kExitBadMethod;
    }
    std::ifstream in(schemaPath, std::ios::binary);
    std::ostringstream script;
    script << in.rdbuf();
    // A failed read is reported, so no database is created from a partial schema.
    if (!in) {
        err << "tavrix-host: cannot read the schema file " << schemaPath << "\n";
        return kExitBadMethod;
    }
    // Without --force an existing database file is never replaced.
    const auto replace = command.force ? sqlscript::Replace::existing : sqlscript::Replace::never;
    // The run-record tables come after the schema's own, so that a failing
    // statement keeps its number in the schema file.
    const std::string statements = script.str() + "\n;\n" + runRecordsSchema();
    // The added ";" line ends a last schema statement that lacks its own semicolon, before the
    // run-record statements begin.
    if (auto failure = sqlscript::createSqliteDatabase(command.databasePath, statements, replace)) {
        using Cause = sqlscript::CreateFailure::Cause;
        err << "tavrix-host: " << failure->message;
        if (failure->cause == Cause::exists) err << " (replace it with --force)";
        if (failure->cause == Cause::statement) err << "\n(in the schema file " << schemaPath << ")";
        err << "\n";
        // Only a failure to write the destination gives kExitNoDevice. An existing file, a failing
        // statement and any other cause give kExitBadMethod.
        return failure->cause == Cause::destination ? kExitNoDevice : kExitBadMethod;
    }
    out << "created " << command.databasePath << " from " << schemaPath << ", with the run-record tables\n";
    return kExitPassed;
}

}  // namespace host
