// One database handle per database and thread: the station's open, query,
// close sequence reuses it, a transaction left open does not leak into the
// next use, another thread has its own, and a handle that the server ended
// is replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "sql_test_fixture.h"

namespace {

using namespace sqlfixture;

constexpr const char* kUploadsOfC8 = "SELECT Uploads FROM [Tavrix Firmware Rules] WHERE [Current SW Rev] = '000000C8'";
// A table of the session's own, gone with the session.
constexpr const char* kMarkSession = "CREATE TEMP TABLE session_marker (x INTEGER)";
constexpr const char* kReadMark = "SELECT count(*) AS n FROM session_marker";

using SqlConnectionReuseTest = SampleDatabaseTest;

TEST_P(SqlConnectionReuseTest, OpenAndCloseOnOneThreadKeepOneSessionAndNoTransaction) {
    SQLConnection connection;
    ASSERT_EQ(openAt(connection, address_), 1) << connection.getErrorMessage();
    long count = 0;
    ASSERT_EQ(connection.runUpdateCommand(kMarkSession, count), 1) << connection.getErrorMessage();
    connection.close();
    ASSERT_EQ(openAt(connection, address_), 1) << connection.getErrorMessage();
    EXPECT_EQ(firstValue(connection, kReadMark, "n"), "0") << "the same session: " << connection.getErrorMessage();

    // A transaction left open at close is rolled back, not carried on.
    ASSERT_EQ(firstValue(connection, kUploadsOfC8, "Uploads"), "7");
    ASSERT_EQ(connection.beginTransaction(), 1) << connection.getErrorMessage();
    ASSERT_EQ(connection.runUpdateCommand(
                  "UPDATE [Tavrix Firmware Rules] SET Uploads = 99 WHERE [Current SW Rev] = '000000C8'", count),
              1)
        << connection.getErrorMessage();
    connection.close();
    ASSERT_EQ(openAt(connection, address_), 1) << connection.getErrorMessage();
    EXPECT_EQ(firstValue(connection, kUploadsOfC8, "Uploads"), "7") << connection.getErrorMessage();
    EXPECT_EQ(firstValue(connection, kReadMark, "n"), "0") << "still the same session";
    connection.close();

    std::optional<std::string> markSeenElsewhere;
    std::thread([&] {
        SQLConnection other;
        if (openAt(other, address_) == 1) markSeenElsewhere = firstValue(other, kReadMark, "n");
    }).join();
    EXPECT_EQ(markSeenElsewhere, std::nullopt) << "another thread has a session of its own";

    // Two connections open at once on one thread have a session each.
    SQLConnection first;
    SQLConnection second;
    ASSERT_EQ(openAt(first, address_), 1) << first.getErrorMessage();
    ASSERT_EQ(openAt(second, address_), 1) << second.getErrorMessage();
    EXPECT_NE(firstValue(first, kReadMark, "n"), firstValue(second, kReadMark, "n"));
}

INSTANTIATE_TEST_SUITE_P(Engines, SqlConnectionReuseTest, ::testing::Values(Engine::sqlite, Engine::postgres),
                         engineName);

TEST(SqlConnectionReuse, AnSqliteFileReplacedOnDiskIsOpenedAfresh) {
    testsupport::TempDir dir;
    const std::string path = dir.file("production.db");
    sqltest::createSqliteDatabase(path, sqltest::sampleSchemaText());
    SQLConnection connection;
    connection.setDatabase(path);
    ASSERT_EQ(connection.open(), 1) << connection.getErrorMessage();
    connection.close();
    // A restored copy takes the file's place.
    sqltest::createSqliteDatabase(dir.file("restored.db"),
                                  sqltest::sampleSchemaText() + "UPDATE [Tavrix Firmware Rules] SET Uploads = 42 "
                                                                "WHERE [Current SW Rev] = '000000C8';\n");
    std::filesystem::rename(dir.file("restored.db"), path);
    ASSERT_EQ(connection.open(), 1) << connection.getErrorMessage();
    EXPECT_EQ(firstValue(connection, kUploadsOfC8, "Uploads"), "42") << connection.getErrorMessage();
}

// The backend's process id, the server's name for a session.
std::optional<std::string> backendOf(SQLConnection& connection) {
    return firstValue(connection, "SELECT pg_backend_pid() AS pid", "pid");
}

// Ends the session on the server, as an administrator or a restart would,
// and waits until it is gone. The administrator works from a thread of its
// own, so that its session is none of this thread's.
void endBackend(const sqltest::DatabaseAddress& address, const std::string& pid) {
    std::string outcome;
    std::thread([&] {
        SQLConnection administrator;
        if (openAt(administrator, address) != 1) {
            outcome = administrator.getErrorMessage();
            return;
        }
        outcome = firstValue(administrator, "SELECT pg_terminate_backend(" + pid + ", 5000) AS ended", "ended")
                      .value_or(administrator.getErrorMessage());
    }).join();
    ASSERT_EQ(outcome, "true");
}

TEST(SqlConnectionReuse, APostgresSessionThatTheServerEndedIsReplacedOnce) {
    SQLTEST_REQUIRE_POSTGRES();
    auto made = sqltest::ScratchPostgresDatabase::create(sqltest::sampleSchemaText());
    if (auto* why = std::get_if<std::string>(&made)) FAIL() << *why;
    const auto& scratch = std::get<sqltest::ScratchPostgresDatabase>(made);
    SQLConnection connection;
    ASSERT_EQ(openAt(connection, scratch.address()), 1) << connection.getErrorMessage();
    const std::optional<std::string> first = backendOf(connection);
    ASSERT_TRUE(first) << connection.getErrorMessage();
    ASSERT_EQ(openAt(connection, scratch.address()), 1);
    ASSERT_EQ(backendOf(connection), first) << "reused";

    // Ended while idle: the next open finds it gone.
    connection.close();
    endBackend(scratch.address(), *first);
    ASSERT_EQ(openAt(connection, scratch.address()), 1) << connection.getErrorMessage();
    const std::optional<std::string> second = backendOf(connection);
    ASSERT_TRUE(second) << connection.getErrorMessage();
    EXPECT_NE(second, first);

    // Ended while open: a query runs again on a new session.
    endBackend(scratch.address(), *second);
    const std::optional<std::string> third = backendOf(connection);
    ASSERT_TRUE(third) << connection.getErrorMessage();
    EXPECT_NE(third, second);

    // A change is never run twice: it fails, and the next call reconnects.
    endBackend(scratch.address(), *third);
    long count = -1;
    EXPECT_EQ(connection.runUpdateCommand(
                  "UPDATE [Tavrix Firmware Rules] SET Uploads = '8' WHERE [Current SW Rev] = '000000C8'", count),
              0);
    EXPECT_EQ(connection.lastFailure(), SQLFailure::ConnectionLost) << connection.getErrorMessage();
    EXPECT_TRUE(contains(connection.getErrorMessage(), "connection lost")) << connection.getErrorMessage();
    EXPECT_EQ(firstValue(connection, kUploadsOfC8, "Uploads"), "7") << connection.getErrorMessage();
    connection.close();
    SQLConnection::closeIdleConnections();
}

}  // namespace
