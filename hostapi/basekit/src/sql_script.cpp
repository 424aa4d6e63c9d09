/*
 * Runs a script of SQL statements either on an open SQLConnection (run) or into a new SQLite file
 * (createSqliteDatabase). createSqliteDatabase has fillNewSqliteFile build the whole database in a
 * temporary file beside the target, then renames it over the target or hard-links it to the target
 * name, so a target only ever appears complete. Both paths split the script with
 * sqlsyntax::splitStatements and report a failed statement by its number and text; success is an
 * empty optional.
 */
#include "basekit/sql_script.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "basekit/sql_connection.h"
#include "basekit/sql_syntax.h"

namespace fs = std::filesystem;

namespace sqlscript {
namespace {

std::string statementFailure(std::size_t number, const std::string& statement, const std::string& reason) {
    return "statement " + std::to_string(number) + " failed: " + reason + "\n" + statement;
}

// Runs the script on a fresh SQLite file through Qt directly: SQLConnection
// opens existing files only.
using Cause = CreateFailure::Cause;

// Messages name shownPath, the file the caller asked for.
std::optional<CreateFailure> fillNewSqliteFile(const std::string& path, const std::string& shownPath,
                                             const std::string& script) {
    static std::atomic<unsigned long> counter{0};
    // Each call gets its own connection name, counting from 1, so concurrent creations never share
    // a Qt connection.
    const QString name = QString::fromStdString("tavrix-sql-create-" + std::to_string(counter.fetch_add(1) + 1));
    std::optional<CreateFailure> failure;
    {
        // The handle lives only in this inner scope, so it is destroyed before removeDatabase
        // below, which expects no live copy of the connection.
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", name);
        database.setDatabaseName(QString::fromStdString(path));
        if (!database.open()) {
            failure = CreateFailure{Cause::destination,
                                    "cannot create " + shownPath + ": " + database.lastError().text().toStdString()};
        } else {
            // One transaction: the file is written once, not once per row.
            database.transaction();
            std::size_t number = 0;
            // Statements are numbered from 1 in the order splitStatements returns them; empty ones
            // are already dropped, so in "a; ;b" statement b is number 2.
            for (const std::string& statement : sqlsyntax::splitStatements(script)) {
                ++number;
                QSqlQuery query(database);
                if (!query.exec(QString::fromStdString(statement))) {
                    failure = CreateFailure{Cause::statement,
                                            statementFailure(number, statement, query.lastError().text().toStdString())};
                    break;
                }
            }
            if (failure) {
                // The temporary file is removed by the caller after any failure, so rolling back
                // only releases the open transaction.
                database.rollback();
            } else if (!database.commit()) {
                failure = CreateFailure{Cause::destination,
                                    "cannot write " + shownPath + ": " + database.lastError().text().toStdString()};
            }
            database.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return failure;
}

}  // namespace

std::optional<std::string> run(SQLConnection& connection, const std::string& script) {
    std::size_t number = 0;
    for (const std::string& statement : sqlsyntax::splitStatements(script)) {
        ++number;
        long count = 0;
        // Any result other than 1 stops the run at that statement; no rollback is made here of the
        // statements before it.
        if (connection.runUpdateCommand(statement, count) != 1)
            return statementFailure(number, statement, connection.getErrorMessage());
    }
    return std::nullopt;
}

std::optional<CreateFailure> createSqliteDatabase(const std::string& path, const std::string& script,
                                                  Replace replace) {
    std::error_code error;
    // The error_code overloads never throw; a check that fails counts as false.
    if (replace == Replace::never && fs::exists(path, error))
        return CreateFailure{Cause::exists, path + " exists already"};
    if (fs::is_directory(path, error)) return CreateFailure{Cause::destination, path + " is a folder"};
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // For target "data/results.db" and process 4242 this is "data/.results.db.new-4242", in the
    // same folder so that rename and link stay on one file system.
    const fs::path temporary = folder / ("." + target.filename().string() + ".new-" + std::to_string(::getpid()));
    // Clears a leftover of an earlier attempt under the same process id.
    fs::remove(temporary, error);
    if (auto failure = fillNewSqliteFile(temporary.string(), path, script)) {
        fs::remove(temporary, error);
        return failure;
    }
    if (replace == Replace::existing) {
        // rename replaces an existing target in one step.
        fs::rename(temporary, target, error);
        if (error) {
            fs::remove(temporary, error);
            return CreateFailure{Cause::destination, "cannot write " + path + ": " + error.message()};
        }
        return std::nullopt;
    }
    // link() refuses an existing name, so a file that appeared meanwhile is
    // not overwritten either.
    const int linked = ::link(temporary.c_str(), target.c_str());
    // Saved at once: fs::remove below may change errno.
    const int linkError = errno;
    // After a successful link the target name keeps the file, so dropping the temporary name loses
    // nothing.
    fs::remove(temporary, error);
    if (linked != 0) {
        if (linkError == EEXIST) return CreateFailure{Cause::exists, path + " exists already"};
        return CreateFailure{Cause::destination, "cannot write " + path + ": " + std::strerror(linkError)};
    }
    return std::nullopt;
}

}  // namespace sqlscript
