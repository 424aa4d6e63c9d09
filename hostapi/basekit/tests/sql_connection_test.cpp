/*
 * Tests SQLConnection against the sample schema on SQLite and PostgreSQL alike, through the
 * parameterised SampleDatabaseTest. The checks cover length-range lookups written as the station's
 * printf patterns, firmware-rule reads and upload-count updates, column lookup without letter
 * case, the error texts of failed statements and opens, bound values, transactions, and
 * connections on several threads. rowsOf turns each result into sorted "a|b" lines, so the
 * expectations do not depend on row order. SqlConnectionTest opens connection_ in SetUp, while the
 * SqlConnectionOpen tests build their own failing connections.
 */
#include "basekit/sql_connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sql_test_fixture.h"

namespace {

using namespace sqlfixture;

// The statements as the test station writes them, filled in as the C
// formatting rules do.
std::string format(const char* pattern, double length) {
    // Both %f take the same length, and %% leaves a literal % for LIKE. For example, 1000.0 gives
    // "[Length Low] < 1000.000000 AND 1000.000000 <= [Length High]". Output past 511 characters is
    // cut off by snprintf.
    char text[512];
    std::snprintf(text, sizeof text, pattern, length, length);
    return text;
}
// The lower bound is exclusive and the upper inclusive, so a length on a shared boundary falls in
// the lower row only.
constexpr const char* kCycleTimeQuery =
    "SELECT [Cycle Time] FROM [Tavrix Cycle Time Table] WHERE Output LIKE '%%ANALOG%%' AND "
    "([Length Low] < %f AND %f <= [Length High])";
// Both bounds are inclusive, so a length on a shared boundary matches both neighbouring rows.
constexpr const char* kVWindowQuery =
    "SELECT VWindow FROM [Tavrix Cycle Time Table] WHERE Output LIKE '%%ANALOG%%' AND "
    "(%f >= [Length Low] AND [Length High] >= %f)";
constexpr const char* kChargePumpQuery =
    "SELECT [Charge Pump Setting] FROM [Tavrix Charge Pump Table] WHERE Output LIKE '%%ANALOG%%' AND "
    "(%f >= [Length Low] AND [Length High] >= %f)";

// The version is pasted inside quotes, so callers pass only fixed hex strings such as "000000C8".
std::string firmwareQuery(const std::string& version) {
    return "SELECT [Firmware Filename],Uploads FROM [Tavrix Firmware Rules] WHERE Enabled = 1 AND [Current SW Rev] = '" +
           version + "'";
}
std::string uploadsUpdate(int uploads, const std::string& version) {
    return "UPDATE [Tavrix Firmware Rules] SET Uploads = " + std::to_string(uploads) +
           " WHERE Enabled = 1 AND [Current SW Rev] = '" + version + "'";
}

// Every row's value of the columns, each row's values joined with "|",
// sorted (the statements have no ORDER BY); nullopt when the query failed.
std::optional<std::vector<std::string>> rowsOf(SQLConnection& connection, const std::string& sql,
                                               const std::vector<std::string>& columns) {
    // A null result means the statement failed, and the cause stays on the connection for the
    // caller's message.
    auto rows = connection.openFromCommand(sql);
    if (!rows) return std::nullopt;
    std::vector<std::string> result;
    while (rows->readRow() == 1) {
        std::string line;
        for (const std::string& column : columns) {
            std::string value;
            // A missing column makes the whole result nullopt; the "<missing>" default never
            // reaches a line.
            if (rows->getValue(column, value, "<missing>") != 1) return std::nullopt;
            line += (line.empty() ? "" : "|") + value;
        }
        result.push_back(line);
    }
    rows->close();
    // The sort is on text, so for example the uploads 13 and 3 come out as {"13", "3"}.
    std::sort(result.begin(), result.end());
    return result;
}

class SqlConnectionTest : public SampleDatabaseTest {
protected:
    void SetUp() override {
        SampleDatabaseTest::SetUp();
        // A skipped PostgreSQL run or a failed base setup must not go on to the open, which would
        // add a failure of its own.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(openAt(connection_, address_), 1) << connection_.getErrorMessage();
    }

    SQLConnection connection_;
};

using Rows = std::vector<std::string>;

TEST_P(SqlConnectionTest, LengthLookupsOfTheSampleFollowTheirBoundaryRules) {
    struct Case {
        const char* query;
        double length;
        const char* column;
        Rows expected;
    };
    // The expected lists are written sorted, as rowsOf returns them. At 1000.0 the cycle-time row
    // ending at 1000 matches, while 1000.5 already falls in the next row.
    const Case cases[] = {
        // Lower bound exclusive, upper inclusive; the digital row never counts.
        {kCycleTimeQuery, 0.0, "Cycle Time", {}},
        {kCycleTimeQuery, 1000.0, "Cycle Time", {"2000"}},
        {kCycleTimeQuery, 1000.5, "Cycle Time", {"4000"}},
        {kCycleTimeQuery, 7600.0, "Cycle Time", {"12500"}},
        {kCycleTimeQuery, 7600.5, "Cycle Time", {}},
        // Both bounds inclusive: a shared boundary matches both rows.
        {kVWindowQuery, 0.0, "VWindow", {"20"}},
        {kVWindowQuery, 1000.0, "VWindow", {"10", "20"}},
        {kVWindowQuery, 1200.0, "VWindow", {"10"}},
        {kChargePumpQuery, 2500.0, "Charge Pump Setting", {"0", "1"}},
        {kChargePumpQuery, 3000.0, "Charge Pump Setting", {"1"}},
        {kChargePumpQuery, 6000.0, "Charge Pump Setting", {"2"}},
    };
    for (const Case& c : cases) {
        const std::string sql = format(c.query, c.length);
        // Any failure in this iteration is reported together with the formatted SQL.
        SCOPED_TRACE(sql);
        EXPECT_EQ(rowsOf(connection_, sql, {c.column}), c.expected) << connection_.getErrorMessage();
    }
}

TEST_P(SqlConnectionTest, FirmwareRuleIsFoundAndItsUploadsCounted) {
    // The two columns come back joined as filename|uploads.
    EXPECT_EQ(rowsOf(connection_, firmwareQuery("000000C8"), {"Firmware Filename", "Uploads"}),
              Rows{"firmware/tavrix-analog-203.hex|7"});
    // Only enabled rules count.
    EXPECT_EQ(rowsOf(connection_, firmwareQuery("000000C9"), {"Firmware Filename", "Uploads"}),
              Rows{"firmware/tavrix-analog-203.hex|12"});
    // A version with no enabled rule gives an empty list, not nullopt, because the query itself
    // succeeds.
    EXPECT_EQ(rowsOf(connection_, firmwareQuery("000000CB"), {"Uploads"}), Rows{});

    long count = -1;
    // count receives the number of changed rows, here the single enabled rule.
    ASSERT_EQ(connection_.runUpdateCommand(uploadsUpdate(8, "000000C8"), count), 1) << connection_.getErrorMessage();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(rowsOf(connection_, firmwareQuery("000000C8"), {"Uploads"}), Rows{"8"});

    ASSERT_EQ(connection_.runUpdateCommand(uploadsUpdate(13, "000000C9"), count), 1) << connection_.getErrorMessage();
    EXPECT_EQ(count, 1);
    // This query has no Enabled filter, so the rule that the filter left out (uploads 3) appears
    // next to the updated 13.
    EXPECT_EQ(rowsOf(connection_, "SELECT Uploads FROM [Tavrix Firmware Rules] WHERE [Current SW Rev] = '000000C9'",
                     {"Uploads"}),
              (Rows{"13", "3"}));

    // An update that matches no row still reports success (1), with a count of 0.
    ASSERT_EQ(connection_.runUpdateCommand(uploadsUpdate(1, "12345678"), count), 1);
    EXPECT_EQ(count, 0);
}

TEST_P(SqlConnectionTest, ColumnsAreFoundByTheStatementsNameWithoutLetterCase) {
    auto rows = connection_.openFromCommand(
        "SELECT [Cycle Time], VWindow, NULL AS Absent FROM [Tavrix Cycle Time Table] WHERE [Cycle Time] = '4000'");
    ASSERT_TRUE(rows) << connection_.getErrorMessage();
    std::string value;
    // Before the first readRow no row is current, so getValue returns 0 and writes the default.
    EXPECT_EQ(rows->getValue("Cycle Time", value, "x"), 0) << "no row read yet";
    EXPECT_EQ(value, "x");
    ASSERT_EQ(rows->readRow(), 1);
    for (const char* name : {"Cycle Time", "cycle time", "CYCLE TIME"}) {
        EXPECT_EQ(rows->getValue(name, value, ""), 1) << name;
        EXPECT_EQ(value, "4000") << name;
    }
    for (const char* name : {"VWindow", "vwindow", "VWINDOW"}) {
        EXPECT_EQ(rows->getValue(name, value, ""), 1) << name;
        EXPECT_EQ(value, "10") << name;
    }
    // A NULL column still counts as found (1), and it yields the default text.
    EXPECT_EQ(rows->getValue("Absent", value, "default"), 1);
    EXPECT_EQ(value, "default") << "a NULL gives the default";

    // An unknown column returns 0 with the default. Its quoted name appears in the errors of both
    // the record set and the connection.
    EXPECT_EQ(rows->getValue("Length Low", value, "default"), 0);
    EXPECT_EQ(value, "default");
    EXPECT_TRUE(contains(rows->getErrorMessage(), "\"Length Low\"")) << rows->getErrorMessage();
    EXPECT_TRUE(contains(connection_.getErrorMessage(), "\"Length Low\"")) << connection_.getErrorMessage();
    // Only one row has a cycle time of 4000, so the second read finds no row.
    EXPECT_EQ(rows->readRow(), 0);
}

TEST_P(SqlConnectionTest, FailedStatementsGiveNoResultAndNameTheirCause) {
    const std::string badSelect = "SELECT [No Such Column] FROM [Tavrix Cycle Time Table]";
    EXPECT_EQ(connection_.openFromCommand(badSelect), nullptr);
    // The driver's own text names the column; the message quotes the statement.
    EXPECT_TRUE(contains(connection_.getErrorMessage(), "No Such Column")) << connection_.getErrorMessage();
    EXPECT_TRUE(contains(connection_.getErrorMessage(), badSelect)) << connection_.getErrorMessage();

    long count = -1;
    EXPECT_EQ(connection_.runUpdateCommand("UPDATE [No Such Table] SET Uploads = 1", count), 0);
    // A failed update resets count to 0 instead of leaving the caller's -1.
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(contains(connection_.getErrorMessage(), "No Such Table")) << connection_.getErrorMessage();

    // A record set outlives its connection but reads no more rows.
    auto rows = connection_.openFromCommand("SELECT Output FROM [Tavrix Charge Pump Table]");
    ASSERT_TRUE(rows) << connection_.getErrorMessage();
    // The record set was opened before this close, so its next readRow fails with a message about
    // being closed.
    connection_.close();
    EXPECT_EQ(rows->readRow(), 0);
    EXPECT_TRUE(contains(rows->getErrorMessage(), "closed")) << rows->getErrorMessage();
    // A closed connection refuses statements until it is opened again.
    EXPECT_EQ(connection_.openFromCommand("SELECT 1"), nullptr);
    EXPECT_TRUE(contains(connection_.getErrorMessage(), "not open")) << connection_.getErrorMessage();
}

TEST_P(SqlConnectionTest, BoundValuesGoInAsTheyAreAndATransactionTakesEffectWhole) {
    // A quote in a bound value is data, never part of the statement.
    const std::string awkward = "x' OR '1'='1";
    long count = -1;
    ASSERT_EQ(connection_.runUpdateCommand("UPDATE [Tavrix Firmware Rules] SET [Firmware Filename] = ? WHERE [Current SW Rev] = ?",
                                           {awkward, std::string("000000C8")}, count),
              1)
        << connection_.getErrorMessage();
    EXPECT_EQ(count, 1);
    auto rows = connection_.openFromCommand("SELECT [Firmware Filename] FROM [Tavrix Firmware Rules] WHERE Enabled = ?",
                                            {1LL});
    ASSERT_TRUE(rows) << connection_.getErrorMessage();
    Rows names;
    std::string name;
    while (rows->readRow() == 1 && rows->getValue("Firmware Filename", name, "") == 1) names.push_back(name);
    rows->close();
    // Other enabled rules are listed too, so the test only checks that the awkward name is among
    // them.
    EXPECT_NE(std::find(names.begin(), names.end(), awkward), names.end());

    const auto uploadsOfC8 = [&] { return rowsOf(connection_, firmwareQuery("000000C8"), {"Uploads"}); };
    // The value before the transaction is captured, so the rollback check does not depend on the
    // sample's number.
    const auto before = uploadsOfC8();
    ASSERT_TRUE(before);
    ASSERT_EQ(connection_.beginTransaction(), 1) << connection_.getErrorMessage();
    ASSERT_EQ(connection_.runUpdateCommand(uploadsUpdate(99, "000000C8"), count), 1) << connection_.getErrorMessage();
    ASSERT_EQ(connection_.rollbackTransaction(), 1) << connection_.getErrorMessage();
    EXPECT_EQ(uploadsOfC8(), before);
    ASSERT_EQ(connection_.beginTransaction(), 1) << connection_.getErrorMessage();
    ASSERT_EQ(connection_.runUpdateCommand(uploadsUpdate(99, "000000C8"), count), 1) << connection_.getErrorMessage();
    ASSERT_EQ(connection_.commitTransaction(), 1) << connection_.getErrorMessage();
    EXPECT_EQ(uploadsOfC8(), Rows{"99"});
}

TEST_P(SqlConnectionTest, ConnectionsOnSeveralThreadsWorkAtOnce) {
    // Closing connection_ leaves only the connections owned by the threads at work.
    connection_.close();
    const std::vector<std::pair<double, std::string>> lengths = {
        {500.0, "2000"}, {1500.0, "4000"}, {3000.0, "8000"}, {6000.0, "12500"}};
    constexpr int kLookupsPerThread = 25;
    // Each thread writes only its own element, and the main thread reads them after every join.
    std::vector<std::string> failures(lengths.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < lengths.size(); ++t) {
        threads.emplace_back([&, t] {
            SQLConnection connection;
            if (openAt(connection, address_) != 1) {
                failures[t] = connection.getErrorMessage();
                return;
            }
            // The loop stops at the first failure, so the message keeps the first cause.
            for (int i = 0; i < kLookupsPerThread && failures[t].empty(); ++i) {
                auto rows = rowsOf(connection, format(kCycleTimeQuery, lengths[t].first), {"Cycle Time"});
                if (rows != Rows{lengths[t].second})
                    failures[t] = "lookup " + std::to_string(i) + " failed: " + connection.getErrorMessage();
            }
            connection.close();
        });
    }
    for (auto& thread : threads) thread.join();
    for (std::size_t t = 0; t < lengths.size(); ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

INSTANTIATE_TEST_SUITE_P(Engines, SqlConnectionTest, ::testing::Values(Engine::sqlite, Engine::postgres), engineName);

// Each text in messageParts must appear in the error of the failed open.
struct OpenFailure {
    const char* name;
    std::string server;
    std::string database;
    std::vector<std::string> messageParts;
};

void expectOpenFails(const OpenFailure& c) {
    SCOPED_TRACE(c.name);
    SQLConnection connection;
    connection.setServer(c.server);
    connection.setDatabase(c.database);
    EXPECT_EQ(connection.open(), 0);
    for (const std::string& part : c.messageParts)
        EXPECT_TRUE(contains(connection.getErrorMessage(), part)) << connection.getErrorMessage() << "\nlacks " << part;
    // After a failed open the connection also refuses queries.
    EXPECT_EQ(connection.openFromCommand("SELECT 1"), nullptr);
}

TEST(SqlConnectionOpen, SqliteFailuresNameTheFileAndCreateNothing) {
    testsupport::TempDir dir;
    const std::string missing = dir.file("missing.db");
    const std::string notes = "These are notes, not a database; they are long enough to read.\n";
    const std::string notDatabase = dir.write("notes.db", notes);
    std::filesystem::create_directory(dir.file("folder.db"));
    const OpenFailure cases[] = {
        {"missing file", "", missing, {"not found", missing}},
        {"folder", "", dir.file("folder.db"), {"not a file", dir.file("folder.db")}},
        {"not a database", "", notDatabase, {"not an SQLite database", notDatabase}},
        {"no name", "", "", {"empty"}},
    };
    // Every case goes through expectOpenFails, which checks open() == 0 and the message parts
    // under the case's name.
    for (const OpenFailure& c : cases) expectOpenFails(c);
    // A failed open must leave the file system as it was: the missing file stays missing.
    EXPECT_FALSE(std::filesystem::exists(missing)) << "opening a missing file must not create it";
    EXPECT_EQ(testsupport::TempDir::read(notDatabase), notes) << "the file that is not a database stays as it was";
}

TEST(SqlConnectionOpen, PostgresFailuresNameTheServerOrDatabase) {
    SQLTEST_REQUIRE_POSTGRES();
    // PGHOST is set here, since the macro above leaves the test when it is not.
    const std::string host = std::getenv("PGHOST");
    const OpenFailure cases[] = {
        // Port 1 on the loopback: nothing listens, the refusal is immediate.
        {"server unreachable", "127.0.0.1:1", "tavrix", {"127.0.0.1:1", "PostgreSQL server"}},
        {"no such database", host, "tavrix_no_such_database", {host, "tavrix_no_such_database"}},
    };
    for (const OpenFailure& c : cases) expectOpenFails(c);
}

TEST(SqlConnectionOpen, PostgresCredentialsOfTheRegistryComeBeforeTheEnvironment) {
    SQLTEST_REQUIRE_POSTGRES();
    const std::string host = std::getenv("PGHOST");
    const std::string database = std::getenv("PGDATABASE");
    const std::string user = std::getenv("PGUSER");
    const std::string& key = kHostKey;
    testsupport::TempDir dir;
    {
        // The registry's wrong password must win over a correct one in the environment, so the
        // open fails and the error names the password and the user.
        RegistryFileGuard registry(dir, key + "SQLUser=" + user + "\nSQLPassword=not-the-password\n");
        expectOpenFails({"registry password", host, database, {"password", user}});
    }
    {
        // A registry user alone also overrides the environment's user, and the error names that
        // role.
        RegistryFileGuard registry(dir, key + "SQLUser=tavrix_no_such_role\n");
        expectOpenFails({"registry user", host, database, {"tavrix_no_such_role"}});
    }
    // With no user or password in the registry, the environment's credentials must open the
    // database.
    RegistryFileGuard registry(dir, key + "SQLServer=" + host + "\n");
    SQLConnection connection;
    connection.setServer(host);
    connection.setDatabase(database);
    EXPECT_EQ(connection.open(), 1) << "without registry credentials the environment's serve: "
                                    << connection.getErrorMessage();
}

}  // namespace
