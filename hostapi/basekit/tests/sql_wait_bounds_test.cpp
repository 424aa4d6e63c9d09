// Every database wait is bounded and ends at the interruption, on both
// engines: a row that another session holds, a statement that runs on, a
// server that never takes the connect, an SQLite file locked at open. The
// elapsed times checked are behaviour (which bound or event ended a wait),
// with wide margins, not speed.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "basekit/testing/silent_server.h"
#include "sql_bounds.h"
#include "sql_test_fixture.h"

namespace {

using namespace sqlfixture;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The holder runs this inside its open transaction: setting Uploads to itself changes nothing, yet
// it takes the write lock on the 000000C8 rule row until the holder rolls back.
constexpr const char* kHoldRow =
    "UPDATE [Tavrix Firmware Rules] SET Uploads = Uploads WHERE [Current SW Rev] = '000000C8'";
// Writes the row kHoldRow holds, so it has to wait for the holder; once the row is free it changes
// exactly one row, which the tests check through count.
constexpr const char* kWriteUploads =
    "UPDATE [Tavrix Firmware Rules] SET Uploads = '8' WHERE [Current SW Rev] = '000000C8'";
// Never ends by itself, on either engine.
constexpr const char* kEndlessQuery =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) AS n FROM c";

// steady_clock does not jump when the wall clock is set, so the fractional seconds compared with
// WaitEnd's bounds measure only the wait.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Calls interruptAll() from a thread of its own after the delay, as the
// host's interrupt notifier does; lets calls run again when it goes.
class InterruptAfter {
public:
    // The thread starts at construction, so the delay runs from here; the tests build this just
    // before taking their start time.
    explicit InterruptAfter(std::chrono::milliseconds delay)
        : thread_([delay] {
              std::this_thread::sleep_for(delay);
              SQLConnection::interruptAll();
          }) {}
    // Joining first means interruptAll has already run before the reset. Otherwise a late
    // interrupt could land after it and leave later calls and tests interrupted.
    ~InterruptAfter() {
        join();
        SQLConnection::resetInterruption();
    }
    // Can be called early (as after the first interrupted call) to be sure the interrupt was sent;
    // the joinable check makes the destructor's second call do nothing.
    void join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

// How a wait should end: at its bound, or at an interrupt sent after
// `interruptAfter` while it waits.
struct WaitEnd {
    const char* name;
    // nullopt starts no interrupt thread, so only the configured bound can end the wait.
    std::optional<std::chrono::milliseconds> interruptAfter;
    SQLFailure kind;
    std::string reason;  // in the message
    double atLeast;      // seconds: the wait had begun
    double below;        // seconds: what ended it was the bound or the interrupt, not a later one
};

// Streams the connection's message with every check, so a failed expectation shows what the
// failure actually said. The two time checks separate which event ended the wait.
void expectEnd(const WaitEnd& end, SQLConnection& connection, double elapsed, const std::vector<std::string>& parts) {
    const std::string message = connection.getErrorMessage();
    EXPECT_EQ(connection.lastFailure(), end.kind) << message;
    EXPECT_TRUE(contains(message, end.reason)) << message;
    for (const std::string& part : parts) EXPECT_TRUE(contains(message, part)) << message << "\nlacks " << part;
    EXPECT_GE(elapsed, end.atLeast) << message;
    EXPECT_LT(elapsed, end.below) << message;
}

// setBounds runs first in each test, before any connection here is opened.
class SqlWaitTest : public SampleDatabaseTest {
protected:
    void setBounds(const std::string& lock, const std::string& statement) {
        registry_.reset();
        // Writes registry.ini under the host key with both bounds given in seconds, as text.
        registry_.emplace(dir_, kHostKey + "SQLLockTimeout=" + lock + "\nSQLStatementTimeout=" + statement + "\n");
    }

    // A second session that holds the rule row of 000000C8 in a transaction.
    void holdRuleRow(SQLConnection& holder) {
        // The transaction begun here stays open until the test calls rollbackTransaction, so the
        // row lock lasts across all of the station's attempts.
        ASSERT_EQ(openAt(holder, address_), 1) << holder.getErrorMessage();
        ASSERT_EQ(holder.beginTransaction(), 1) << holder.getErrorMessage();
        long count = 0;
        ASSERT_EQ(holder.runUpdateCommand(kHoldRow, count), 1) << holder.getErrorMessage();
    }

    std::string databaseNamed() const { return "database \"" + address_.database + "\""; }

    std::optional<RegistryFileGuard> registry_;
};

// With a 1 s lock bound and a 30 s statement bound, an end between 0.9 and 5.0 s can only come
// from the lock bound.
TEST_P(SqlWaitTest, ARowHeldByAnotherSessionFailsAsLockedAtTheLockBound) {
    setBounds("1", "30");
    SQLConnection holder;
    holdRuleRow(holder);
    SQLConnection station;
    ASSERT_EQ(openAt(station, address_), 1) << station.getErrorMessage();

    // Starting at -1 lets the final check see that the successful update set count to 1.
    long count = -1;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(station.runUpdateCommand(kWriteUploads, count), 0);
    // Ended by the 1 s lock bound, not by the 30 s statement bound.
    expectEnd({"lock bound", std::nullopt, SQLFailure::Locked, "locked by another station", 0.9, 5.0}, station,
              secondsSince(start), {databaseNamed(), "waited 1 s", "[Tavrix Firmware Rules]"});

    // After the rollback the same station connection succeeds, so a lock failure leaves the
    // connection usable.
    ASSERT_EQ(holder.rollbackTransaction(), 1) << holder.getErrorMessage();
    EXPECT_EQ(station.runUpdateCommand(kWriteUploads, count), 1) << "the row is free again: " << station.getErrorMessage();
    EXPECT_EQ(count, 1);
}

TEST_P(SqlWaitTest, AnInterruptEndsALockWaitAndEveryCallUntilReset) {
    // A 30 s lock bound means only the interrupt at 300 ms can end the wait before 0.3 + 1.5 = 1.8
    // s.
    setBounds("30", "60");
    SQLConnection holder;
    holdRuleRow(holder);
    SQLConnection station;
    ASSERT_EQ(openAt(station, address_), 1) << station.getErrorMessage();

    long count = -1;
    {
        InterruptAfter interrupt(300ms);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(station.runUpdateCommand(kWriteUploads, count), 0);
        expectEnd({"interrupt", 300ms, SQLFailure::Interrupted, "interrupted", 0.25, 0.3 + 1.5}, station,
                  secondsSince(start), {databaseNamed(), "[Tavrix Firmware Rules]"});
        // Joining makes sure interruptAll has run before interrupted() is read.
        interrupt.join();
        EXPECT_TRUE(SQLConnection::interrupted());

        // Until the reset, nothing waits at all.
        const Clock::time_point later = Clock::now();
        EXPECT_EQ(station.runUpdateCommand(kWriteUploads, count), 0);
        EXPECT_EQ(station.lastFailure(), SQLFailure::Interrupted) << station.getErrorMessage();
        // A fresh connection's open fails as well, since the interruption is set through a static
        // call and is not tied to one connection.
        SQLConnection another;
        EXPECT_EQ(openAt(another, address_), 0);
        EXPECT_EQ(another.lastFailure(), SQLFailure::Interrupted) << another.getErrorMessage();
        // Both calls together take under 1 s, so neither one waited on the held row.
        EXPECT_LT(secondsSince(later), 1.0);
    }
    // Leaving the block destroyed the InterruptAfter, whose destructor reset the interruption.
    EXPECT_FALSE(SQLConnection::interrupted());
    ASSERT_EQ(holder.rollbackTransaction(), 1) << holder.getErrorMessage();
    EXPECT_EQ(station.runUpdateCommand(kWriteUploads, count), 1) << "after the reset: " << station.getErrorMessage();
    EXPECT_EQ(count, 1);
}

TEST_P(SqlWaitTest, ALongStatementEndsAtTheStatementBoundOrAtTheInterrupt) {
    // The endless query takes no lock, so the 1.5 s statement bound ends it; in the interrupt
    // case, 300 ms ends it before that bound (below 1.3 s).
    setBounds("0.2", "1.5");
    const WaitEnd ends[] = {
        {"statement bound", std::nullopt, SQLFailure::NoAnswer, "no answer within 1.5 s", 1.4, 4.0},
        {"interrupt", 300ms, SQLFailure::Interrupted, "interrupted", 0.25, 0.3 + 1.0},
    };
    for (const WaitEnd& end : ends) {
        SCOPED_TRACE(end.name);
        // Each case opens its own connection, so a statement ended in the first case does not
        // carry into the second.
        SQLConnection station;
        ASSERT_EQ(openAt(station, address_), 1) << station.getErrorMessage();
        // Left empty in the bound case, so no interrupt thread is started there.
        std::optional<InterruptAfter> interrupt;
        if (end.interruptAfter) interrupt.emplace(*end.interruptAfter);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(station.openFromCommand(kEndlessQuery), nullptr);
        expectEnd(end, station, secondsSince(start), {databaseNamed(), "WITH RECURSIVE"});
    }
    SQLConnection station;
    ASSERT_EQ(openAt(station, address_), 1) << station.getErrorMessage();
    // After both endless queries ended, a new connection still counts the four rule rows of the
    // sample schema.
    EXPECT_EQ(firstValue(station, "SELECT count(*) AS n FROM [Tavrix Firmware Rules]", "n"), "4")
        << "the connection serves on: " << station.getErrorMessage();
}

// engineName adds the engine's name to each instance, for example
// SqlWaitTest/Engines.ARowHeld…/SQLite.
INSTANTIATE_TEST_SUITE_P(Engines, SqlWaitTest, ::testing::Values(Engine::sqlite, Engine::postgres), engineName);

TEST(SqlWaitOpen, AConnectNeverTakenEndsAtTheStatementBoundOrAtTheInterrupt) {
    const sqltest::SilentServer silentServer;
    // The listener's queue is filled so that a connect to it is never taken; without that, the
    // test would not cover a wait at all.
    ASSERT_TRUE(silentServer.silent()) << "the loopback listener's queue did not fill";
    testsupport::TempDir dir;
    // Both cases read the same bounds; a connect that is never taken must end at the 1.5 s
    // statement bound, not at the 0.2 s lock bound.
    const RegistryFileGuard registry(dir, kHostKey + "SQLLockTimeout=0.2\nSQLStatementTimeout=1.5\n");
    const std::string server = silentServer.address();
    const WaitEnd ends[] = {
        {"statement bound", std::nullopt, SQLFailure::NoAnswer, "no answer within 1.5 s", 1.4, 4.0},
        {"interrupt", 300ms, SQLFailure::Interrupted, "interrupted", 0.25, 0.3 + 1.0},
    };
    for (const WaitEnd& end : ends) {
        SCOPED_TRACE(end.name);
        SQLConnection station;
        station.setServer(server);
        station.setDatabase("tavrix");
        std::optional<InterruptAfter> interrupt;
        if (end.interruptAfter) interrupt.emplace(*end.interruptAfter);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(station.open(), 0);
        // The message must name the server's address and the quoted database name.
        expectEnd(end, station, secondsSince(start), {server, "\"tavrix\""});
    }
}

TEST(SqlWaitOpen, AnSqliteFileLockedByAnotherProcessIsReportedAsLocked) {
    testsupport::TempDir dir;
    const std::string path = dir.file("production.db");
    sqltest::createSqliteDatabase(path, sqltest::sampleSchemaText());
    const RegistryFileGuard registry(dir, kHostKey + "SQLLockTimeout=2\nSQLStatementTimeout=10\n");
    // Another process's hold, as a writer in the middle of its commit has it.
    sqlite3* other = nullptr;
    ASSERT_EQ(::sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN EXCLUSIVE on a second handle holds the file's exclusive lock, so the station's open
    // has to wait on it.
    ASSERT_EQ(::sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    // The lock bound is 2 s, so that case must end between 1.9 and 6.0 s, well under the 10 s
    // statement bound.
    const WaitEnd ends[] = {
        {"lock bound", std::nullopt, SQLFailure::Locked, "locked by another process", 1.9, 6.0},
        {"interrupt", 300ms, SQLFailure::Interrupted, "interrupted", 0.25, 0.3 + 1.0},
    };
    for (const WaitEnd& end : ends) {
        SCOPED_TRACE(end.name);
        SQLConnection station;
        station.setDatabase(path);
        std::optional<InterruptAfter> interrupt;
        if (end.interruptAfter) interrupt.emplace(*end.interruptAfter);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(station.open(), 0);
        expectEnd(end, station, secondsSince(start), {path});
        // A locked file must not be mistaken for a file that is not a database.
        EXPECT_FALSE(contains(station.getErrorMessage(), "not an SQLite database")) << station.getErrorMessage();
    }

    // Ending the other handle's transaction and closing it frees the file, so a fresh open
    // succeeds.
    ASSERT_EQ(::sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    ::sqlite3_close(other);
    SQLConnection station;
    station.setDatabase(path);
    EXPECT_EQ(station.open(), 1) << "the file is free again: " << station.getErrorMessage();
}

TEST(SqlWaitBounds, TheRegistrySetsTheBoundsAndABadValueCountsAsTheDefault) {
    // Values are in seconds and are read as milliseconds. An absent, non-numeric, non-positive or
    // empty value, one above 86400, or one with a trailing dot or finer than 1 ms falls back to
    // 5000 or 15000.
    const struct {
        const char* name;
        std::string values;
        long long lockMs;
        long long statementMs;
    } cases[] = {
        {"none", "", 5000, 15000},
        {"whole seconds", "SQLLockTimeout=2\nSQLStatementTimeout=20\n", 2000, 20000},
        {"fractions", "SQLLockTimeout=0.25\nSQLStatementTimeout=1.5\n", 250, 1500},
        {"not numbers", "SQLLockTimeout=abc\nSQLStatementTimeout=12x\n", 5000, 15000},
        {"zero and negative", "SQLLockTimeout=0\nSQLStatementTimeout=-3\n", 5000, 15000},
        {"empty and above a day", "SQLLockTimeout=\nSQLStatementTimeout=86401\n", 5000, 15000},
        {"finer than milliseconds", "SQLLockTimeout=0.0005\nSQLStatementTimeout=1.\n", 5000, 15000},
        // A statement that waits for a lock must fail as locked.
        {"statement not above the lock", "SQLLockTimeout=20\n", 20000, 21000},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's guard rewrites registry.ini in the same folder and restores the environment
        // when its iteration ends.
        const RegistryFileGuard registry(dir, kHostKey + c.values);
        // The key path starts with a backslash and has no brackets, unlike the section header in
        // kHostKey.
        const sqlbounds::Bounds bounds = sqlbounds::fromRegistry("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX");
        EXPECT_EQ(bounds.lock.count(), c.lockMs);
        EXPECT_EQ(bounds.statement.count(), c.statementMs);
    }
}

}  // namespace
