// Eight test stations on one production database at once, as a line runs
// them: eight tavrix-host processes, each with its own simulated sensor, three
// specimens each, a method that brings the sensor online and downloads the
// firmware that an enabled rule names. While the stations start, another
// session holds the rule's row (as a station counting its own download
// would), so that every station reads the same count and waits to write it:
// the count must still rise by exactly the downloads made, and every
// specimen's run must have its record.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "basekit/sql_connection.h"
#include "basekit/testing/sql_test_databases.h"
#include "host_e2e_support.h"

namespace {

using namespace hoste2e;

enum class Engine { sqlite, postgres };

constexpr int kStations = 8;
constexpr int kSpecimens = 3;
constexpr const char* kVersion = kSimulatedSensorVersion;
constexpr auto kRowHeld = std::chrono::seconds(3);

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::sqlite ? "SQLite" : "PostgreSQL";
}

class StationsShareOneDatabase : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        const std::string firmware = shared_.write("firmware.hex", "00 03 AA BB CC\n00 01 DD\n");
        const std::string schema = sqltest::sampleSchemaText() + testsupport::TempDir::read(TAVRIX_RUN_RECORDS_SCHEMA) +
                                   "INSERT INTO \"Tavrix Firmware Rules\" (\"Firmware Filename\", Uploads, Enabled, "
                                   "\"Current SW Rev\") VALUES ('" + firmware + "', '0', 1, '" + kVersion + "');\n";
        if (GetParam() == Engine::postgres) {
            SQLTEST_REQUIRE_POSTGRES();
            auto made = sqltest::ScratchPostgresDatabase::create(schema);
            if (auto* why = std::get_if<std::string>(&made)) FAIL() << *why;
            scratch_.emplace(std::move(std::get<sqltest::ScratchPostgresDatabase>(made)));
            address_ = scratch_->address();
        } else {
            address_ = sqltest::createSqliteDatabase(shared_.file("production.db"), schema);
        }
        // A lock bound well above the time the row is held, so that every
        // station waits it out even on a loaded machine.
        registry_ = shared_.write("registry.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nSQLServer=" +
                                                      address_.server + "\nSQLDatabase=" + address_.database +
                                                      "\nSQLLockTimeout=60\nSQLStatementTimeout=90\n");
    }

    std::string uploads() {
        SQLConnection connection;
        connection.setServer(address_.server);
        connection.setDatabase(address_.database);
        if (connection.open() != 1) return "open failed: " + connection.getErrorMessage();
        auto rows = connection.openFromCommand("SELECT Uploads FROM [Tavrix Firmware Rules] WHERE Enabled = 1 AND [Current SW Rev] = '" +
                                               std::string(kVersion) + "'");
        std::string value = "no row";
        if (!rows) return "query failed: " + connection.getErrorMessage();
        if (rows->readRow() == 1) rows->getValue("Uploads", value, "");
        return value;
    }

    int recordedRuns() {
        SQLConnection connection;
        connection.setServer(address_.server);
        connection.setDatabase(address_.database);
        if (connection.open() != 1) return -1;
        auto rows = connection.openFromCommand("SELECT count(*) AS runs FROM run_records");
        std::string value;
        if (!rows || rows->readRow() != 1 || rows->getValue("runs", value, "") != 1) return -1;
        return std::stoi(value);
    }

    testsupport::TempDir shared_;
    std::optional<sqltest::ScratchPostgresDatabase> scratch_;
    sqltest::DatabaseAddress address_;
    std::string registry_;
};

TEST_P(StationsShareOneDatabase, EveryDownloadIsCountedExactlyOnce) {
    // The session that holds the rule's row while the stations start.
    SQLConnection holder;
    holder.setServer(address_.server);
    holder.setDatabase(address_.database);
    ASSERT_EQ(holder.open(), 1) << holder.getErrorMessage();
    holdFirmwareRule(holder, kVersion);
    if (HasFatalFailure()) return;

    std::vector<std::unique_ptr<MethodFolder>> stations;
    for (int i = 0; i < kStations; ++i) {
        stations.push_back(std::make_unique<MethodFolder>());
        stations.back()->startSensor({"--bootloader-quiet", "20000"});
        stations.back()->write("fw.method", kFirmwareMethod);
    }
    std::vector<e2e::RunResult> results(kStations);
    std::vector<std::thread> runs;
    for (int i = 0; i < kStations; ++i) {
        runs.emplace_back([&, i] {
            const MethodFolder& station = *stations[i];
            results[i] = tavrixHost({"run", station.file("fw.method"), "--specimens", std::to_string(kSpecimens),
                                     "--report", station.file("report.json")},
                                    {{"VELMOR_REGISTRY", registry_}});
        });
    }
    std::this_thread::sleep_for(kRowHeld);  // the stations reach the rule meanwhile
    ASSERT_EQ(holder.rollbackTransaction(), 1) << holder.getErrorMessage();
    holder.close();
    for (auto& run : runs) run.join();

    int downloads = 0;
    for (int i = 0; i < kStations; ++i) {
        SCOPED_TRACE("station " + std::to_string(i));
        EXPECT_EQ(results[i].exitCode, 0) << describe(results[i]);
        const QJsonArray specimens = stations[i]->report()["specimens"].toArray();
        EXPECT_EQ(specimens.size(), kSpecimens);
        for (const auto& specimen : specimens) {
            const QJsonArray segments = specimen.toObject()["segments"].toArray();
            const QJsonArray shown = segments.size() == 2 ? segments[1].toObject()["statusTexts"].toArray() : QJsonArray();
            for (const auto& text : shown)
                if (text.toString().startsWith("Firmware downloaded")) ++downloads;
            EXPECT_TRUE(specimen.toObject()["recorded"].toBool()) << specimen.toObject()["recordFailure"].toString().toStdString();
        }
    }
    EXPECT_EQ(downloads, kStations * kSpecimens);
    EXPECT_EQ(uploads(), std::to_string(downloads));
    EXPECT_EQ(recordedRuns(), kStations * kSpecimens);
}

INSTANTIATE_TEST_SUITE_P(Engines, StationsShareOneDatabase, ::testing::Values(Engine::sqlite, Engine::postgres),
                         engineName);

}  // namespace
