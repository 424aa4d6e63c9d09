// The first-pass yield as `tavrix-host yield` (text and JSON) and the station
// window's chart count it, on one fixture of runs over three days at two
// stations, on SQLite and PostgreSQL: a sensor that failed yesterday and
// passed today is no first pass and is not counted today, an interrupted run
// before a pass leaves a first pass, two verdicts at one time go by record
// id, another method or station is a grouping of its own, and the local
// hours follow TZ in two zones, where a run near midnight falls on
// different days. The first runs are stored as records arrive: whatever
// their order (a spooled older run sent by `db flush` after a later one
// takes the first run over), the database takes one first run per station,
// method and serial number, and `db upgrade` marks them in a database of
// the release before, which no yield reads until then.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host_e2e_support.h"
#include "record_database.h"
#include "run_record_spool.h"
#include "station_history.h"

namespace {

using namespace hoste2e;
using namespace std::chrono_literals;
using recordtest::Engine;
using recordtest::FixtureRun;
using recordtest::RecordDatabase;
using recordtest::ScopedEnvironment;
using Strings = std::vector<std::string>;

// Ten hours east of UTC: the local day 2024-05-02 runs from 05-01 14:00 UTC
// to 05-02 14:00 UTC. Seven hours west: from 05-02 07:00 UTC to 05-03 07:00.
constexpr const char* kEast = "XST-10";
constexpr const char* kWest = "YST7";
// 2024-05-02 in both zones (22:00 east, 05:00 west).
const auto kNow = std::chrono::sys_days{std::chrono::year{2024} / 5 / 2} + 12h;

// Local times as (east, west) in the comments.
const std::vector<FixtureRun> kRuns = {
    // S1 failed yesterday (19:00, 02:00) and passed today (19:00, 02:00).
    {"f1", "Station A", "Production test", "S1", "2024-05-01T09:00:00.000Z", "failed", "Firmware"},
    {"f2", "Station A", "Production test", "S1", "2024-05-02T09:00:00.000Z", "passed", nullptr},
    // S2 interrupted, then passed (18:30, 01:30); it failed at 18:10 / 01:10
    // with another method, which is a grouping of its own.
    {"f3", "Station A", "Production test", "S2", "2024-05-02T08:00:00.000Z", "interrupted", "Online"},
    {"f4", "Station A", "Production test", "S2", "2024-05-02T08:30:00.000Z", "passed", nullptr},
    {"g1", "Station A", "Final test", "S2", "2024-05-02T08:10:00.000Z", "failed", "ReadVersion"},
    // Near midnight: 16:30 today east, 23:30 yesterday west.
    {"f5", "Station A", "Production test", "S3", "2024-05-02T06:30:00.000Z", "passed", nullptr},
    // West's local midnight exactly (17:00, 00:00).
    {"f6", "Station A", "Production test", "S8", "2024-05-02T07:00:00.000Z", "passed", nullptr},
    // Two verdicts at 21:00 / 04:00, written pass first: the lower id (failed) is the first.
    {"t2", "Station A", "Production test", "S5", "2024-05-02T11:00:00.000Z", "passed", nullptr},
    {"t1", "Station A", "Production test", "S5", "2024-05-02T11:00:00.000Z", "failed", "Firmware"},
    // Only interrupted; no serial number: no yield.
    {"f7", "Station A", "Production test", "S6", "2024-05-02T10:00:00.000Z", "interrupted", "Online"},
    {"f8", "Station A", "Production test", nullptr, "2024-05-02T09:45:00.000Z", "passed", nullptr},
    // Tomorrow in both zones.
    {"f9", "Station A", "Production test", "S9", "2024-05-03T20:00:00.000Z", "passed", nullptr},
    // S1's first run at station B passed (19:30, 02:30).
    {"b1", "Station B", "Production test", "S1", "2024-05-02T09:30:00.000Z", "passed", nullptr},
};

// run_records.first_run of kRuns by record id: the first verdict run of
// each station, method and serial number is 1 (t1 before t2 by id), a later
// verdict 0, an interrupted run or one without a serial number NULL.
const Strings kFirstRuns = {"b1|1", "f1|1", "f2|0", "f3|<null>", "f4|1", "f5|1", "f6|1",
                            "f7|<null>", "f8|<null>", "f9|1", "g1|1", "t1|1", "t2|0"};

const Strings kYieldKeys{"station",     "method",        "runs",        "passed",        "failed",
                         "interrupted", "serialNumbers", "firstPassed", "firstPassYield"};
// `yield --json` over all time: S1's first run failed, so S2, S3, S8 and S9
// of six passed first.
const Strings kAllTimeGroups = {"Station A|Final test|1|0|1|0|1|0|0",
                                "Station A|Production test|11|7|2|2|6|4|0.6667",
                                "Station B|Production test|1|1|0|0|1|1|1"};

class FirstPassYield : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        makeDatabase(recordtest::runRecordsSchemaText());
        RECORDTEST_REQUIRE(*database_);
        for (const FixtureRun& run : kRuns) recordtest::insertRun(*database_, run);
    }

    void makeDatabase(const std::string& runRecordsScript) {
        database_ = std::make_unique<RecordDatabase>(GetParam(), sqltest::sampleSchemaText() + runRecordsScript,
                                                     folder_.file("production" + std::to_string(++made_) + ".db"));
        if (!database_->unavailable()) registry_ = folder_.write("registry.ini", database_->registryText("Reader"));
    }

    Strings firstRuns() const {
        return database_->rows("SELECT record_id, first_run FROM run_records ORDER BY record_id",
                               {"record_id", "first_run"});
    }

    Strings allTimeYield() {
        const e2e::RunResult r = host({"yield", "--json"});
        if (r.exitCode != 0) return {describe(r)};
        return summary(jsonArray(r), kYieldKeys);
    }

    e2e::RunResult host(const Strings& args) { return tavrixHost(args, {{"VELMOR_REGISTRY", registry_}}); }

    // "hour: serials/first passed" of today's chart, one per hour.
    Strings chartHours(const std::string& station) {
        auto connection = database_->connect();
        const auto read = host::readStationHistory(*connection, station, "Production test", kNow);
        if (const auto* failure = std::get_if<std::string>(&read)) return {"read failed: " + *failure};
        Strings lines;
        for (const host::HourYield& yield : std::get<host::StationHistory>(read).todayByHour)
            lines.push_back(std::to_string(yield.hour) + ": " + std::to_string(yield.serialNumbers) + "/" +
                            std::to_string(yield.firstPassed));
        return lines;
    }

    testsupport::TempDir folder_;
    std::unique_ptr<RecordDatabase> database_;
    std::string registry_;
    int made_ = 0;
};

TEST_P(FirstPassYield, YieldCountsASerialNumberWhereItsFirstVerdictRunFalls) {
    const Strings& keys = kYieldKeys;
    const struct {
        const char* name;
        Strings options;
        Strings groups;
    } windows[] = {
        {"all time", {}, kAllTimeGroups},
        // S1's pass today is a run of the window, but S1 is no serial number of it.
        {"since today",
         {"--since", "2024-05-02"},
         {"Station A|Final test|1|0|1|0|1|0|0", "Station A|Production test|10|7|1|2|5|4|0.8",
          "Station B|Production test|1|1|0|0|1|1|1"}},
        {"since tomorrow at station A",
         {"--since", "2024-05-03", "--station", "Station A"},
         {"Station A|Production test|1|1|0|0|1|1|1"}},
    };
    for (const auto& window : windows) {
        SCOPED_TRACE(window.name);
        Strings args{"yield", "--json"};
        args.insert(args.end(), window.options.begin(), window.options.end());
        const e2e::RunResult r = host(args);
        ASSERT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(summary(jsonArray(r), keys), window.groups);
    }

    const e2e::RunResult text = host({"yield", "--since", "2024-05-02", "--method", "Production test"});
    ASSERT_EQ(text.exitCode, 0) << describe(text);
    EXPECT_TRUE(contains(text.out, "Station A, Production test: 10 run(s), 7 passed, 1 failed, 2 interrupted; "
                                   "first-pass yield 80.0 % (4 of 5 serial numbers)\n"))
        << text.out;
}

TEST_P(FirstPassYield, ChartCountsTodaysFirstRunsPerLocalHourInEachZone) {
    const struct {
        const char* zone;
        Strings stationA;
        Strings stationB;
    } zones[] = {
        // S3 near midnight is today's; S1 at 19:00 is not counted.
        {kEast, {"16: 1/1", "17: 1/1", "18: 1/1", "21: 1/0"}, {"19: 1/1"}},
        // S3 was yesterday evening; S8 opens the day; S1 at 02:00 is not counted.
        {kWest, {"0: 1/1", "1: 1/1", "4: 1/0"}, {"2: 1/1"}},
    };
    for (const auto& zone : zones) {
        SCOPED_TRACE(zone.zone);
        const ScopedEnvironment timeZone("TZ", zone.zone);
        EXPECT_EQ(chartHours("Station A"), zone.stationA);
        EXPECT_EQ(chartHours("Station B"), zone.stationB);
    }
}

TEST_P(FirstPassYield, StoredFirstRunsDoNotDependOnTheOrderTheRecordsArriveIn) {
    EXPECT_EQ(firstRuns(), kFirstRuns) << "in the fixture's order";
    std::vector<FixtureRun> reversed(kRuns.rbegin(), kRuns.rend());
    // Every other run first, then the rest: later runs of a key before and
    // after earlier ones.
    std::vector<FixtureRun> interleaved;
    for (std::size_t start : {1u, 0u})
        for (std::size_t i = start; i < kRuns.size(); i += 2) interleaved.push_back(kRuns[i]);
    for (const auto& [name, runs] : {std::pair{"reversed", reversed}, std::pair{"interleaved", interleaved}}) {
        SCOPED_TRACE(name);
        makeDatabase(recordtest::runRecordsSchemaText());
        for (const FixtureRun& run : runs) recordtest::insertRun(*database_, run);
        EXPECT_EQ(firstRuns(), kFirstRuns);
        EXPECT_EQ(allTimeYield(), kAllTimeGroups);
    }
}

TEST_P(FirstPassYield, TheDatabaseTakesOneFirstRunPerStationMethodAndSerialNumber) {
    // What keeps two stores of one sensor's runs that meet from both
    // marking a first run: f1 is S1's first at station A, f2 its retest.
    auto connection = database_->connect();
    long changed = 0;
    EXPECT_EQ(connection->runUpdateCommand("UPDATE run_records SET first_run = 1 WHERE record_id = 'f2'", changed), 0)
        << "a second first run of S1 at station A was taken";
    EXPECT_EQ(firstRuns(), kFirstRuns);
    // Another station's first run of the same sensor is a key of its own.
    EXPECT_EQ(database_->rows("SELECT record_id FROM run_records WHERE serial_number = 'S1' AND first_run = 1 "
                              "ORDER BY record_id",
                              {"record_id"}),
              (Strings{"b1", "f1"}));
}

// Stores that meet: on PostgreSQL, whose sessions write at once (SQLite
// lets one writer at a time store).
class FirstRunRace : public FirstPassYield {};

TEST_P(FirstRunRace, TwoStoresOfOneSensorThatMeetLeaveOneFirstRun) {
    const FixtureRun earlier{"m1", "Station C", "Production test", "S20", "2024-05-02T10:00:00.000Z", "failed", "Online"};
    const FixtureRun later{"m2", "Station C", "Production test", "S20", "2024-05-02T11:00:00.000Z", "passed", nullptr};
    const std::string selectKey = "SELECT record_id, first_run FROM run_records WHERE serial_number = 'S20' "
                                  "ORDER BY record_id";

    // The earlier run's store, held open before its commit.
    auto first = database_->connect();
    ASSERT_EQ(first->beginTransaction(), 1) << first->getErrorMessage();
    const host::RunRecord earlierRecord = recordtest::recordOf(earlier);
    long changed = 0;
    ASSERT_EQ(first->runUpdateCommand("INSERT INTO run_records (record_id, station, method_name, method_file, "
                                      "specimen, started, ended, outcome, test_status, serial_number) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 30, ?)",
                                      {earlierRecord.id, earlierRecord.station, earlierRecord.methodName,
                                       earlierRecord.methodFile, earlierRecord.specimen, earlierRecord.started,
                                       earlierRecord.ended, earlierRecord.outcome, *earlierRecord.serialNumber},
                                      changed),
              1)
        << first->getErrorMessage();
    ASSERT_EQ(host::markFirstRunOf(*first, earlierRecord.serialNumber, earlierRecord.station, earlierRecord.methodName),
              std::nullopt);

    // The later run's store sees no earlier run and marks its own, which
    // waits on the first store's mark in the unique index.
    std::variant<host::StoreResult, std::string> second = std::string("not stored");
    std::thread other([&] {
        auto connection = database_->connect();
        second = host::storeRunRecord(*connection, recordtest::recordOf(later));
    });
    const auto waiting = [&] {
        return database_->rows("SELECT count(*) AS n FROM pg_stat_activity WHERE datname = current_database() "
                               "AND wait_event_type = 'Lock'",
                               {"n"}) == Strings{"1"};
    };
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!waiting() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(waiting()) << "the second store never waited on the first";
    EXPECT_EQ(first->commitTransaction(), 1) << first->getErrorMessage();
    other.join();

    ASSERT_TRUE(std::holds_alternative<std::string>(second)) << "both stores marked a first run";
    EXPECT_TRUE(contains(std::get<std::string>(second), "run_records_one_first_run")) << std::get<std::string>(second);
    EXPECT_EQ(database_->rows(selectKey, {"record_id", "first_run"}), Strings{"m1|1"});
    // Sent again (from the journal), the refused record is a later run.
    recordtest::insertRun(*database_, later);
    EXPECT_EQ(database_->rows(selectKey, {"record_id", "first_run"}), (Strings{"m1|1", "m2|0"}));
}

TEST_P(FirstPassYield, SpooledOlderRunTakesTheFirstRunOverWhenFlushed) {
    // S7 passed on 05-02 at station B; its run of 05-01, which failed,
    // reaches the database later from a station's journal.
    const FixtureRun later{"s2", "Station B", "Production test", "S7", "2024-05-02T10:00:00.000Z", "passed", nullptr};
    const FixtureRun older{"s1", "Station B", "Production test", "S7", "2024-05-01T10:00:00.000Z", "failed", "Online"};
    recordtest::insertRun(*database_, later);
    const Strings keys{"station", "method", "serialNumbers", "firstPassed"};
    const auto stationB = [&](const Strings& options) {
        Strings args{"yield", "--json", "--station", "Station B"};
        args.insert(args.end(), options.begin(), options.end());
        const e2e::RunResult r = host(args);
        if (r.exitCode != 0) return Strings{describe(r)};
        return summary(jsonArray(r), keys);
    };
    ASSERT_EQ(stationB({}), Strings{"Station B|Production test|2|2"});

    const std::string data = folder_.file("data");
    const std::string spool = data + "/tavrix-analog/run-records.spool";
    ASSERT_EQ(host::spoolRecord(spool, recordtest::recordOf(older), host::kReasonNotSentYet), std::nullopt);
    const e2e::RunResult flushed =
        tavrixHost({"db", "flush"}, {{"VELMOR_REGISTRY", registry_}, {"XDG_DATA_HOME", data}});
    ASSERT_EQ(flushed.exitCode, 0) << describe(flushed);
    EXPECT_TRUE(contains(flushed.out, "sent 1 run record(s)")) << flushed.out;

    EXPECT_EQ(database_->rows("SELECT record_id, first_run FROM run_records WHERE serial_number = 'S7' "
                              "ORDER BY record_id",
                              {"record_id", "first_run"}),
              (Strings{"s1|1", "s2|0"}));
    // S7 failed first: no first pass over all time, and not counted on 05-02.
    EXPECT_EQ(stationB({}), Strings{"Station B|Production test|2|1"});
    EXPECT_EQ(stationB({"--since", "2024-05-02"}), Strings{"Station B|Production test|1|1"});
    EXPECT_EQ(stationB({"--since", "2024-05-03"}), Strings{});
}

TEST_P(FirstPassYield, UpgradeMarksTheFirstRunsOfAnOlderDatabase) {
    makeDatabase(recordtest::runRecordsSchemaText() + recordtest::olderReleaseScript());
    RECORDTEST_REQUIRE(*database_);
    for (const FixtureRun& run : kRuns) recordtest::insertRunAsOlderRelease(*database_, run);

    // Before the upgrade no count is given, only the way to the upgrade.
    const std::string lacks = " lacks the column run_records.first_run (the stored first runs); "
                              "add it with `tavrix-host db upgrade`";
    for (const Strings& args : {Strings{"yield", "--json"}, Strings{"serve", "--listen", "127.0.0.1:0"}}) {
        SCOPED_TRACE(args[0]);
        const e2e::RunResult refused = host(args);
        EXPECT_EQ(refused.exitCode, 2) << describe(refused);
        EXPECT_TRUE(contains(refused.err, lacks)) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
    {
        // The station window's chart, as a station reads it.
        const ScopedEnvironment registryFile(
            "VELMOR_REGISTRY", folder_.write("station.ini", database_->registryText("Station A")));
        const auto read = host::readStationHistoryFromRegistry("Production test", kNow);
        ASSERT_TRUE(std::holds_alternative<std::string>(read));
        EXPECT_TRUE(contains(std::get<std::string>(read), lacks)) << std::get<std::string>(read);
    }

    const e2e::RunResult upgraded = host({"db", "upgrade"});
    ASSERT_EQ(upgraded.exitCode, 0) << describe(upgraded);
    EXPECT_TRUE(contains(upgraded.out, "added the column run_records.first_run")) << upgraded.out;
    EXPECT_FALSE(contains(upgraded.out, "added the run-record tables")) << upgraded.out;
    EXPECT_EQ(firstRuns(), kFirstRuns);
    EXPECT_EQ(allTimeYield(), kAllTimeGroups);

    // Stores after the upgrade keep the marks: an older failed run of S3
    // takes its first run over.
    recordtest::insertRun(*database_, {"e1", "Station A", "Production test", "S3", "2024-04-30T06:30:00.000Z",
                                       "failed", "Online"});
    EXPECT_EQ(database_->rows("SELECT record_id, first_run FROM run_records WHERE serial_number = 'S3' "
                              "ORDER BY record_id",
                              {"record_id", "first_run"}),
              (Strings{"e1|1", "f5|0"}));
    const e2e::RunResult again = host({"db", "upgrade"});
    EXPECT_EQ(again.exitCode, 0) << describe(again);
    EXPECT_TRUE(contains(again.out, "has the run-record tables already")) << again.out;
}

INSTANTIATE_TEST_SUITE_P(Engines, FirstRunRace, ::testing::Values(Engine::postgres), recordtest::engineName);
INSTANTIATE_TEST_SUITE_P(Engines, FirstPassYield, ::testing::Values(Engine::sqlite, Engine::postgres),
                         recordtest::engineName);

}  // namespace
