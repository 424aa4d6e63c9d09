// What the station window reads after each run, from run records written
// straight into the tables, on SQLite and PostgreSQL: the station's newest
// runs, today's first verdict runs per local hour (a retest, a serial first
// tested yesterday, an interrupted run before a pass, the local day's edges
// under a zone whose day differs from UTC's), the registry's station, and
// the texts when no database is named or the tables are missing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "record_database.h"
#include "station_history.h"

namespace {

using namespace std::chrono_literals;
using recordtest::Engine;
using recordtest::FixtureRun;
using recordtest::RecordDatabase;
using recordtest::ScopedEnvironment;
using Strings = std::vector<std::string>;
using ::testing::HasSubstr;

// Ten hours east of UTC without summer time: its day starts at 14:00 UTC
// of the day before.
constexpr const char* kZoneEastOfUtc = "XST-10";
// 2024-05-02 09:59 local there, still 2024-05-01 in UTC.
const auto kNow = std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + 23h + 59min;

host::StationHistory historyOf(const std::variant<host::StationHistory, std::string>& read) {
    if (const auto* failure = std::get_if<std::string>(&read)) {
        ADD_FAILURE() << *failure;
        return {};
    }
    return std::get<host::StationHistory>(read);
}

// started|serial|method|outcome|failed segment ("-": none), one per run.
Strings runLines(const host::StationHistory& history) {
    Strings lines;
    for (const host::StationRun& run : history.lastRuns)
        lines.push_back(run.started + "|" + run.serialNumber + "|" + run.method + "|" + run.outcome + "|" +
                        run.failedSegment.value_or("-"));
    return lines;
}

// "hour: serials/first passed", one per hour.
Strings hourLines(const host::StationHistory& history) {
    Strings lines;
    for (const host::HourYield& yield : history.todayByHour)
        lines.push_back(std::to_string(yield.hour) + ": " + std::to_string(yield.serialNumbers) + "/" +
                        std::to_string(yield.firstPassed));
    return lines;
}

class StationHistoryTest : public ::testing::TestWithParam<Engine> {
protected:
    // A database with the run-record tables (or without them), filled with `runs`.
    void makeDatabase(const std::vector<FixtureRun>& runs, bool withRunRecordTables = true) {
        database_ = std::make_unique<RecordDatabase>(
            GetParam(), sqltest::sampleSchemaText() + (withRunRecordTables ? recordtest::runRecordsSchemaText() : ""),
            folder_.file("production.db"));
        if (database_->unavailable()) return;
        for (const FixtureRun& run : runs) recordtest::insertRun(*database_, run);
    }

    std::variant<host::StationHistory, std::string> read(const std::string& station, const std::string& method) {
        auto connection = database_->connect();
        return host::readStationHistory(*connection, station, method, kNow);
    }

    testsupport::TempDir folder_;
    std::unique_ptr<RecordDatabase> database_;
};

TEST_P(StationHistoryTest, LastRunsAreTheStationsNewestTwentyNewestFirst) {
    // 22 runs of station A a minute apart, written in no time order and with
    // ids that run against the times, and two newer runs of station B.
    std::vector<std::string> texts;
    texts.reserve(3 * 22);
    std::vector<FixtureRun> runs;
    for (int i : {4, 0, 21, 7, 13, 2, 19, 1, 20, 3, 5, 6, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18}) {
        char text[32];
        std::snprintf(text, sizeof text, "a%02d", 40 - i);
        const char* id = texts.emplace_back(text).c_str();
        std::snprintf(text, sizeof text, "2024-05-01T08:%02d:00.000Z", i);
        const char* started = texts.emplace_back(text).c_str();
        const char* serial = i == 21 ? nullptr : texts.emplace_back("S" + std::to_string(i)).c_str();
        const bool failed = i % 3 == 0;
        runs.push_back({id, "Station A", i % 2 == 0 ? "Production test" : "Final test", serial, started,
                        failed ? "failed" : "passed", failed ? "Firmware" : nullptr});
    }
    runs.push_back({"b1", "Station B", "Production test", "S1", "2024-05-01T09:00:00.000Z", "passed", nullptr});
    runs.push_back({"b2", "Station B", "Production test", "S2", "2024-05-01T09:01:00.000Z", "interrupted", "Online"});
    makeDatabase(runs);
    RECORDTEST_REQUIRE(*database_);

    const Strings lines = runLines(historyOf(read("Station A", "Production test")));
    ASSERT_EQ(lines.size(), host::kStationRunsShown);
    EXPECT_EQ(Strings(lines.begin(), lines.begin() + 3),
              (Strings{"2024-05-01T08:21:00.000Z||Final test|failed|Firmware",
                       "2024-05-01T08:20:00.000Z|S20|Production test|passed|-",
                       "2024-05-01T08:19:00.000Z|S19|Final test|passed|-"}));
    EXPECT_EQ(lines.back(), "2024-05-01T08:02:00.000Z|S2|Production test|passed|-");

    EXPECT_EQ(runLines(historyOf(read("Station B", "Production test"))),
              (Strings{"2024-05-01T09:01:00.000Z|S2|Production test|interrupted|Online",
                       "2024-05-01T09:00:00.000Z|S1|Production test|passed|-"}));
    EXPECT_TRUE(historyOf(read("Station A' OR '1'='1", "Production test")).lastRuns.empty())
        << "the station is a value, never statement text";
}

TEST_P(StationHistoryTest, TodaysFirstVerdictRunsAreCountedPerLocalHour) {
    const ScopedEnvironment zone("TZ", kZoneEastOfUtc);
    // Local times (UTC+10) in the comments; today is 2024-05-02 there.
    makeDatabase({
        // Passed yesterday, a second before local midnight: not today's.
        {"r01", "Station A", "Production test", "S1", "2024-05-01T13:59:59.999Z", "passed", nullptr},
        {"r02", "Station A", "Production test", "S1", "2024-05-01T15:00:00.000Z", "failed", "Firmware"},
        // Failed at local midnight and passed on the retest: not first-passed.
        {"r04", "Station A", "Production test", "S2", "2024-05-01T14:30:00.000Z", "passed", nullptr},
        {"r03", "Station A", "Production test", "S2", "2024-05-01T14:00:00.000Z", "failed", "Firmware"},
        // 03:05 failed; two verdicts at 03:30, where the lower id (failed) is the first.
        {"r05", "Station A", "Production test", "S5", "2024-05-01T17:05:00.000Z", "failed", "Firmware"},
        {"t2", "Station A", "Production test", "S9", "2024-05-01T17:30:00.000Z", "passed", nullptr},
        {"t1", "Station A", "Production test", "S9", "2024-05-01T17:30:00.000Z", "failed", "Firmware"},
        // Passed earlier at station B and yesterday with another method;
        // at station A with this method it first failed at 04:00.
        {"r06", "Station B", "Production test", "S6", "2024-05-01T16:00:00.000Z", "passed", nullptr},
        {"r07", "Station A", "Final test", "S6", "2024-05-01T10:00:00.000Z", "passed", nullptr},
        {"r08", "Station A", "Production test", "S6", "2024-05-01T18:00:00.000Z", "failed", "Firmware"},
        // Only interrupted; no serial number; another method: no yield here.
        {"r09", "Station A", "Production test", "S7", "2024-05-01T19:00:00.000Z", "interrupted", "Online"},
        {"r10", "Station A", "Production test", nullptr, "2024-05-01T19:30:00.000Z", "passed", nullptr},
        {"r11", "Station A", "Final test", "S11", "2024-05-01T20:30:00.000Z", "passed", nullptr},
        {"r12", "Station B", "Production test", "S10", "2024-05-01T20:00:00.000Z", "passed", nullptr},
        // Interrupted at 09:10, passed at 09:20: first-passed; and one more at 09:45.
        {"r14", "Station A", "Production test", "S3", "2024-05-01T23:20:00.000Z", "passed", nullptr},
        {"r13", "Station A", "Production test", "S3", "2024-05-01T23:10:00.000Z", "interrupted", "Online"},
        {"r15", "Station A", "Production test", "S4", "2024-05-01T23:45:00.000Z", "passed", nullptr},
        // Tomorrow's local midnight.
        {"r16", "Station A", "Production test", "S8", "2024-05-02T14:00:00.000Z", "passed", nullptr},
    });
    RECORDTEST_REQUIRE(*database_);

    EXPECT_EQ(hourLines(historyOf(read("Station A", "Production test"))),
              (Strings{"0: 1/0", "3: 2/0", "4: 1/0", "9: 2/2"}));

    // The registry's station: B passed S6 at 02:00 and S10 at 06:00.
    const std::string registry = folder_.write("registry.ini", database_->registryText("Station B"));
    const ScopedEnvironment registryFile("VELMOR_REGISTRY", registry);
    const host::StationHistory fromRegistry = historyOf(host::readStationHistoryFromRegistry("Production test", kNow));
    EXPECT_EQ(hourLines(fromRegistry), (Strings{"2: 1/1", "6: 1/1"}));
    EXPECT_EQ(fromRegistry.lastRuns.size(), 2u);
}

TEST_P(StationHistoryTest, MissingTablesAndNoDatabaseAreNamed) {
    makeDatabase({}, false);
    RECORDTEST_REQUIRE(*database_);

    const auto direct = read("Station A", "Production test");
    ASSERT_TRUE(std::holds_alternative<std::string>(direct));
    EXPECT_THAT(std::get<std::string>(direct), HasSubstr("run_records"));

    const std::string registry = folder_.write("registry.ini", database_->registryText("Station A"));
    {
        const ScopedEnvironment registryFile("VELMOR_REGISTRY", registry);
        const auto lacking = host::readStationHistoryFromRegistry("Production test", kNow);
        ASSERT_TRUE(std::holds_alternative<std::string>(lacking));
        EXPECT_THAT(std::get<std::string>(lacking),
                    HasSubstr(" lacks the run-record tables (run_records, run_segments, run_warnings, run_variables); "
                              "add them with `tavrix-host db upgrade`"));
    }
    const std::string unnamed =
        folder_.write("unnamed.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nStationName=Station A\n");
    const ScopedEnvironment registryFile("VELMOR_REGISTRY", unnamed);
    const auto none = host::readStationHistoryFromRegistry("Production test", kNow);
    ASSERT_TRUE(std::holds_alternative<std::string>(none));
    EXPECT_THAT(std::get<std::string>(none), HasSubstr("no production database is named"));
}

INSTANTIATE_TEST_SUITE_P(Engines, StationHistoryTest, ::testing::Values(Engine::sqlite, Engine::postgres),
                         recordtest::engineName);

}  // namespace
