// tavrix-host history and yield on a small fixture of runs written straight
// into the run-record tables, on SQLite and PostgreSQL: newest first, the
// failed segment, first-pass yield when a serial number fails first and
// passes later (and an interrupted run is no verdict), the five most
// frequent warnings, the filters, and the usage errors.
#include <gtest/gtest.h>

#include "host_e2e_support.h"
#include "record_database.h"

namespace {

using namespace hoste2e;
using recordtest::Engine;
using recordtest::FixtureRun;
using recordtest::RecordDatabase;
using Strings = std::vector<std::string>;

// Ids do not follow the start times, and the rows are not in time order:
// the first run of a serial number must be found by its time.
const std::vector<FixtureRun> kRuns = {
    {"r05", "Station A", "Production test", "S3", "2024-05-02T11:00:00.000Z", "failed", "WriteCycleTime",
     {"Abort in Firmware : no rule", "Cycle time refused"}},
    {"r01", "Station A", "Production test", "S1", "2024-05-01T09:00:00.000Z", "passed", nullptr, {}},
    {"r09", "Station A", "Production test", "S1", "2024-05-01T08:00:00.000Z", "failed", "Firmware",
     {"Abort in Firmware : no rule"}},
    {"r03", "Station A", "Production test", "S2", "2024-05-02T08:00:00.000Z", "passed", nullptr, {}},
    {"r04", "Station A", "Production test", "S3", "2024-05-02T10:00:00.000Z", "interrupted", "Online", {}},
    {"r06", "Station A", "Production test", nullptr, "2024-05-02T12:00:00.000Z", "passed", nullptr, {}},
    {"r11", "Station A", "Production test", "S4", "2024-05-02T13:30:00.000Z", "passed", nullptr, {}},
    {"r10", "Station A", "Production test", "S4", "2024-05-02T13:00:00.000Z", "interrupted", "Online", {}},
    {"r07", "Station B", "Production test", "S1", "2024-05-03T08:00:00.000Z", "passed", nullptr, {}},
    {"r08", "Station A", "Final test", "S2", "2024-04-30T23:59:59.999Z", "failed", "ReadVersion",
     {"W2", "W1", "W3", "W6", "W4", "W5", "W1"}},
};

// Each engine gets a fresh database with the sample schema and the run-record tables. It is filled
// from kRuns through host::storeRunRecord, and the registry file names it together with station
// "Reader".
class RunHistoryEndToEnd : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database_ = std::make_unique<RecordDatabase>(
            GetParam(), sqltest::sampleSchemaText() + recordtest::runRecordsSchemaText(), folder_.file("production.db"));
        // The check comes before any insert. A skip or fatal failure in SetUp keeps the test body
        // from running when PostgreSQL is unavailable.
        RECORDTEST_REQUIRE(*database_);
        for (const FixtureRun& run : kRuns) recordtest::insertRun(*database_, run);
        registry_ = folder_.write("registry.ini", database_->registryText("Reader"));
    }

    // VELMOR_REGISTRY points tavrix-host at this fixture's registry file and so at its database.
    e2e::RunResult host(const Strings& args) { return tavrixHost(args, {{"VELMOR_REGISTRY", registry_}}); }

    testsupport::TempDir folder_;
    std::unique_ptr<RecordDatabase> database_;
    std::string registry_;
};

TEST_P(RunHistoryEndToEnd, HistoryListsASensorsRunsNewestFirst) {
    // S1 has three runs: r07 (05-03, station B), r01 (05-01 09:00) and r09 (05-01 08:00). The
    // expected order follows the start times, not the ids.
    const e2e::RunResult json = host({"history", "S1", "--json"});
    ASSERT_EQ(json.exitCode, 0) << describe(json);
    const QJsonArray runs = jsonArray(json);
    EXPECT_EQ(summary(runs, {"started", "station", "method", "serial", "outcome", "failedSegment"}),
              (Strings{"2024-05-03T08:00:00.000Z|Station B|Production test|S1|passed|-",
                       "2024-05-01T09:00:00.000Z|Station A|Production test|S1|passed|-",
                       "2024-05-01T08:00:00.000Z|Station A|Production test|S1|failed|Firmware"}));
    ASSERT_EQ(runs.size(), 3);
    // recordOf sets ended to started, and a failed segment gives test status 30.
    EXPECT_EQ(runs[2].toObject()["ended"].toString(), "2024-05-01T08:00:00.000Z");
    EXPECT_EQ(runs[2].toObject()["testStatus"].toDouble(), 30.0);
    EXPECT_EQ(runs[2].toObject()["warnings"].toArray(), QJsonArray{"Abort in Firmware : no rule"});

    const e2e::RunResult text = host({"history", "S1"});
    ASSERT_EQ(text.exitCode, 0) << describe(text);
    // Text lines read: time, outcome, station and method, separated by two spaces. " failed in
    // <segment>" is appended only to failed runs.
    EXPECT_TRUE(text.out.starts_with("2024-05-03T08:00:00.000Z  passed  Station B  Production test\n")) << text.out;
    EXPECT_TRUE(text.out.ends_with("2024-05-01T08:00:00.000Z  failed  Station A  Production test  failed in Firmware\n"))
        << text.out;

    // An operator's stop is no failure of the sensor.
    const e2e::RunResult stopped = host({"history", "S3"});
    ASSERT_EQ(stopped.exitCode, 0) << describe(stopped);
    // r04 was interrupted in Online, yet it prints as "stopped" with no failed segment.
    EXPECT_TRUE(stopped.out.ends_with("2024-05-02T10:00:00.000Z  stopped  Station A  Production test\n"))
        << stopped.out;

    // A serial number shaped like statement text matches no row and returns an empty list, not
    // every run.
    const e2e::RunResult none = host({"history", "S1' OR '1'='1", "--json"});
    ASSERT_EQ(none.exitCode, 0) << describe(none);
    EXPECT_TRUE(jsonArray(none).isEmpty()) << "the serial number is a value, never statement text";
}

TEST_P(RunHistoryEndToEnd, YieldCountsPerStationAndMethodWithTheFirstPassYield) {
    const Strings keys{"station", "method", "runs", "passed", "failed", "interrupted", "serialNumbers", "firstPassYield"};
    const e2e::RunResult all = host({"yield", "--json"});
    ASSERT_EQ(all.exitCode, 0) << describe(all);
    const QJsonArray groups = jsonArray(all);
    // At station A, S1 failed first and passed later, S2 passed, S3 and S4
    // were interrupted (no verdict) before a failure and a pass: 2 of 4 passed
    // first. The run without a serial number counts among the runs only. At
    // station B, S1's first run passed.
    EXPECT_EQ(summary(groups, keys), (Strings{"Station A|Final test|1|0|1|0|1|0",
                                              "Station A|Production test|8|4|2|2|4|0.5",
                                              "Station B|Production test|1|1|0|0|1|1"}));
    ASSERT_EQ(groups.size(), 3);
    // r08 lists W1 twice, so W1 counts 2. Only five are kept: the single-count ties come in text
    // order, so W6 is dropped.
    EXPECT_EQ(summary(groups[0].toObject()["topWarnings"].toArray(), {"warning", "count"}),
              (Strings{"W1|2", "W2|1", "W3|1", "W4|1", "W5|1"}));
    // "Abort in Firmware : no rule" appears in r05 and r09.
    EXPECT_EQ(summary(groups[1].toObject()["topWarnings"].toArray(), {"warning", "count"}),
              (Strings{"Abort in Firmware : no rule|2", "Cycle time refused|1"}));

    const struct {
        const char* name;
        Strings options;
        Strings groups;  // station|method
    } filters[] = {
        {"since", {"--since", "2024-05-01"}, {"Station A|Production test", "Station B|Production test"}},
        {"station", {"--station", "Station B"}, {"Station B|Production test"}},
        {"method", {"--method", "Final test"}, {"Station A|Final test"}},
        {"all three", {"--since", "2024-05-03", "--station", "Station A", "--method", "Production test"}, {}},
    };
    for (const auto& filter : filters) {
        SCOPED_TRACE(filter.name);
        Strings args{"yield", "--json"};
        args.insert(args.end(), filter.options.begin(), filter.options.end());
        const e2e::RunResult r = host(args);
        ASSERT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(summary(jsonArray(r), {"station", "method"}), filter.groups);
    }

    const e2e::RunResult text = host({"yield", "--station", "Station A"});
    ASSERT_EQ(text.exitCode, 0) << describe(text);
    // The text form shows the 0.5 yield as a percentage with one decimal, followed by the counted
    // serial numbers.
    EXPECT_TRUE(contains(text.out, "Station A, Production test: 8 run(s), 4 passed, 2 failed, 2 interrupted; "
                                   "first-pass yield 50.0 % (2 of 4 serial numbers)\n"
                                   "  2 x Abort in Firmware : no rule\n  1 x Cycle time refused\n"))
        << text.out;
}

// engineName names the instances "SQLite" and "PostgreSQL".
INSTANTIATE_TEST_SUITE_P(Engines, RunHistoryEndToEnd, ::testing::Values(Engine::sqlite, Engine::postgres),
                         recordtest::engineName);

// No registry is passed: bad arguments are refused before any database is needed.
TEST(RunHistoryArguments, BadArgumentsGetTheUsage) {
    const struct {
        Strings args;
        const char* message;
    } cases[] = {
        {{"yield", "--since", "2024-02-30"}, "--since: '2024-02-30' is not a date YYYY-MM-DD"},
        {{"yield", "--since", "20240501"}, "--since: '20240501' is not a date YYYY-MM-DD"},
        {{"yield", "--since"}, "--since needs a value"},
        {{"yield", "--stations", "A"}, "unknown option '--stations'"},
        {{"yield", "A"}, "yield takes no argument 'A'"},
        {{"history"}, "history needs a serial number"},
        {{"history", "S1", "S2"}, "history takes one serial number, not also 'S2'"},
        {{"history", "S1", "--text"}, "unknown option '--text'"},
        {{"db", "flush", "now"}, "db flush takes no arguments"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const e2e::RunResult r = tavrixHost(c.args);
        // Each usage error exits with code 2. The message starts with "tavrix-host: " and is
        // followed by the usage text.
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_TRUE(r.err.starts_with(std::string("tavrix-host: ") + c.message)) << r.err;
        EXPECT_TRUE(contains(r.err, "tavrix-host yield [--since DATE] [--station NAME] [--method NAME] [--json]"))
            << r.err;
    }
}

}  // namespace
