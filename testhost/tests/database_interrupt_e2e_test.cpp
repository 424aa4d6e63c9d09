// An interrupt (SIGINT) that comes while the firmware segment waits on the
// production database ends the run at once, with a report that says so:
// during a wait for the rule row that another station holds, and during a
// connect to a server that never answers. Each bound is 30 s, so a run that
// ends within seconds was ended by the interrupt.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include "basekit/sql_connection.h"
#include "basekit/testing/silent_server.h"
#include "host_e2e_support.h"

namespace {

using namespace hoste2e;

// The simulated sensor's version, whose rule the test enables.
constexpr const char* kSensorVersion = kSimulatedSensorVersion;

// The segment's own status text comes only after its database call (that
// call holds the thread that shows it): the interrupt goes a while after the
// segment before it has ended, when the firmware segment waits on the
// database.
e2e::ErrorWatcher interruptWhileWaiting(bool& sent) {
    return [&sent](const std::string& err) {
        if (sent || !contains(err, "Releasing security")) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        sent = true;
        return SIGINT;
    };
}

TEST(DatabaseInterruptEndToEnd, AnInterruptDuringADatabaseWaitEndsTheRunWithItsReport) {
    enum class Wait { lockedRow, silentServer };
    for (const Wait wait : {Wait::lockedRow, Wait::silentServer}) {
        SCOPED_TRACE(wait == Wait::lockedRow ? "rule row held by another station" : "server that never answers");
        MethodFolder folder;
        folder.write("firmware.hex", "00 01 DD\n");
        folder.write("schema.sql", testsupport::TempDir::read(TAVRIX_SAMPLE_SCHEMA) +
                                       "INSERT INTO \"Tavrix Firmware Rules\" (\"Firmware Filename\", Uploads, Enabled, "
                                       "\"Current SW Rev\") VALUES ('" + folder.file("firmware.hex") + "', '7', 1, '" +
                                       kSensorVersion + "');\n");
        const std::string database = folder.file("production.db");
        const e2e::RunResult init = tavrixHost({"db", "init", database, "--schema", folder.file("schema.sql")});
        ASSERT_EQ(init.exitCode, 0) << describe(init);
        folder.startSensor();
        folder.write("fw.method", kFirmwareMethod);

        SQLConnection holder;
        std::optional<sqltest::SilentServer> silentServer;
        std::string server;
        if (wait == Wait::lockedRow) {
            holder.setDatabase(database);
            ASSERT_EQ(holder.open(), 1) << holder.getErrorMessage();
            holdFirmwareRule(holder, kSensorVersion);
            if (HasFatalFailure()) return;
        } else {
            silentServer.emplace();
            ASSERT_TRUE(silentServer->silent()) << "the loopback listener's queue did not fill";
            server = silentServer->address();
        }
        const std::string registry = folder.write(
            "registry.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nSQLServer=" + server +
                                "\nSQLDatabase=" + database + "\nSQLLockTimeout=30\nSQLStatementTimeout=30\n");

        bool sent = false;
        const auto start = std::chrono::steady_clock::now();
        const e2e::RunResult r =
            tavrixHost({"run", folder.file("fw.method"), "--report", folder.file("report.json")},
                       {{"VELMOR_REGISTRY", registry}}, interruptWhileWaiting(sent));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(sent) << describe(r);
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        EXPECT_LT(seconds, 15.0) << "the run waited out the database's bound\n" << describe(r);
        const QJsonObject report = folder.report();
        EXPECT_TRUE(report["interrupted"].toBool()) << describe(r);
        EXPECT_FALSE(report["passed"].toBool());
        // Stopped where it waited, not after the wait had run out.
        EXPECT_EQ(outcomes(report), (std::vector<std::string>{"Online:next", "Firmware:stopped"})) << describe(r);
        holder.close();
    }
}

}  // namespace
