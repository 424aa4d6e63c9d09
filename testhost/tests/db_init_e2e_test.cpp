// tavrix-host db init: the SQLite production database made from the schema
// file that the programs carry, and the refusals that keep files whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "basekit/sql_connection.h"
#include "host_e2e_support.h"

namespace {

using hoste2e::contains;
using hoste2e::describe;
using hoste2e::tavrixHost;

// The number of rows of a table, or -1 with the reason in the trace.
long rowCount(const std::string& databasePath, const std::string& table) {
    SQLConnection connection;
    connection.setDatabase(databasePath);
    if (connection.open() != 1) {
        ADD_FAILURE() << connection.getErrorMessage();
        return -1;
    }
    // The table name is bracket-quoted so that names with spaces, such as "Tavrix Cycle Time
    // Table", can be queried; the count comes back as text in column n.
    auto rows = connection.openFromCommand("SELECT count(*) AS n FROM [" + table + "]");
    std::string n;
    // A failed open of the query, a missing row or a missing column n each count as failure, with
    // the connection's message in the test output.
    if (!rows || rows->readRow() != 1 || rows->getValue("n", n, "") != 1) {
        ADD_FAILURE() << connection.getErrorMessage();
        return -1;
    }
    return std::stol(n);
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    // Only plain names are kept, so the lists can be compared whatever the temporary folder's
    // path.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Directory iteration order is unspecified, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DbInit, CreatesTheSampleDatabaseAndReplacesItOnlyWhenForced) {
    testsupport::TempDir dir;
    const std::string database = dir.file("production.db");
    // Without --schema the host uses its sample schema, whose rows give the counts 5, 4 and 4
    // checked below.
    const auto created = tavrixHost({"db", "init", database});
    ASSERT_EQ(created.exitCode, 0) << describe(created);
    EXPECT_EQ(rowCount(database, "Tavrix Cycle Time Table"), 5);
    EXPECT_EQ(rowCount(database, "Tavrix Charge Pump Table"), 4);
    EXPECT_EQ(rowCount(database, "Tavrix Firmware Rules"), 4);

    // The file's bytes are kept so that the refused second init can be shown to have left them
    // unchanged.
    const std::string before = testsupport::TempDir::read(database);
    const auto refused = tavrixHost({"db", "init", database});
    EXPECT_EQ(refused.exitCode, 2) << describe(refused);
    EXPECT_TRUE(contains(refused.err, database) && contains(refused.err, "--force")) << describe(refused);
    EXPECT_EQ(testsupport::TempDir::read(database), before);

    const std::string schema = dir.write("small.sql", "CREATE TABLE [Tavrix Firmware Rules] (Uploads TEXT);\n"
                                                      "INSERT INTO [Tavrix Firmware Rules] VALUES ('1');\n");
    const auto replaced = tavrixHost({"db", "init", database, "--schema", schema, "--force"});
    ASSERT_EQ(replaced.exitCode, 0) << describe(replaced);
    EXPECT_EQ(rowCount(database, "Tavrix Firmware Rules"), 1);
    // Only the two files remain: the forced replacement left nothing else beside the database.
    EXPECT_EQ(folderEntries(dir.file("")), (std::vector<std::string>{"production.db", "small.sql"}));
}

TEST(DbInit, FailuresNameTheirCauseAndLeaveNoFile) {
    testsupport::TempDir dir;
    const std::string badSchema = dir.write("bad.sql", "CREATE TABLE a (x TEXT);\nINSERT INTO missing VALUES (1);\n");
    const std::string database = dir.file("new.db");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> errorParts;
    };
    // In "statement fails" the first statement succeeds and the second inserts into a missing
    // table, so the message must name statement 2, the table and the schema file. The missing
    // folder is the only case with exit code 3.
    const std::vector<Case> cases = {
        {"schema missing", {"db", "init", database, "--schema", dir.file("none.sql")}, 2, {dir.file("none.sql")}},
        {"statement fails", {"db", "init", database, "--schema", badSchema}, 2, {"statement 2", "missing", badSchema}},
        {"folder missing", {"db", "init", dir.file("no/such/folder/new.db")}, 3, {dir.file("no/such/folder/new.db")}},
        {"no command", {"db"}, 2, {"init"}},
        {"unknown command", {"db", "drop", database}, 2, {"drop"}},
        {"no file", {"db", "init"}, 2, {"database file"}},
        {"two files", {"db", "init", database, "other.db"}, 2, {"other.db"}},
        {"schema without value", {"db", "init", database, "--schema"}, 2, {"--schema"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = tavrixHost(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        for (const std::string& part : c.errorParts) EXPECT_TRUE(contains(result.err, part)) << describe(result);
    }
    // No case left new.db or any other file behind, not even after the first statement of bad.sql
    // had run.
    EXPECT_EQ(folderEntries(dir.file("")), std::vector<std::string>{"bad.sql"});
}

}  // namespace
