// The time `tavrix-host serve` takes to answer the page and each API call
// over HTTP, with one million run records (a year of a line of eight
// stations, two methods, a sensor in five run twice, one run in ten with a
// warning), on an SQLite file and, where a PostgreSQL server answers (PGHOST
// and friends), on a scratch database there. Printed, not asserted.
//
//   serve_figures [records] [rounds]   (default 1000000 and 5)
#include <httplib.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <stdlib.h>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "basekit/sql_connection.h"
#include "basekit/testing/sql_test_databases.h"
#include "figure_rounds.h"
#include "first_pass_yield.h"
#include "platform/testing/temp_dir.h"
#include "run_records_schema.h"
#include "web_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoalMs = 200.0;
constexpr long long kFirstRunEpoch = 1704067200;  // 2024-01-01T00:00:00Z
constexpr double kSecondsApart = 31.5;            // one million runs over a year

// The runs, their warnings and the stations' states, made by the database
// itself from a sequence of numbers (one statement each).
bool fill(const sqltest::DatabaseAddress& address, bool postgres, long records) {
    SQLConnection connection;
    connection.setServer(address.server);
    connection.setDatabase(address.database);
    if (connection.open() != 1) {
        std::printf("cannot open the database: %s\n", connection.getErrorMessage().c_str());
        return false;
    }
    const std::string n = std::to_string(records);
    const std::string numbers =
        postgres ? "WITH n(x) AS (SELECT generate_series(0, " + n + " - 1)) "
                 : "WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x + 1 < " + n + ") ";
    const std::string seconds = std::to_string(kFirstRunEpoch) + " + x * " + std::to_string(kSecondsApart);
    const std::string time =
        postgres ? "to_char(to_timestamp(" + seconds + ") AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')"
                 : "strftime('%Y-%m-%dT%H:%M:%fZ', " + seconds + ", 'unixepoch')";
    // Every fifth run (x % 5 = 4) retests, at the same station with the same
    // method, the sensor of run x - 16, which failed (x - 16 is 3 modulo 5,
    // and the same modulo 8).
    const std::string statements[] = {
        numbers + "INSERT INTO run_records (record_id, station, method_name, method_file, specimen, started, ended, "
                  "outcome, test_status, serial_number, failed_segment) SELECT 'rec' || x, 'Station ' || (x % 8), "
                  "CASE WHEN x % 8 < 6 THEN 'Production test' ELSE 'Final test' END, '/methods/test.method', "
                  "'Specimen 1', " + time + ", " + time + ", "
                  "CASE WHEN x % 5 = 3 THEN 'failed' WHEN x % 97 = 0 THEN 'interrupted' ELSE 'passed' END, "
                  "CASE WHEN x % 5 = 3 THEN 30 ELSE 0 END, "
                  "'SN' || (CASE WHEN x % 5 = 4 THEN x - 16 ELSE x END), "
                  "CASE WHEN x % 5 = 3 THEN (CASE WHEN x % 3 = 0 THEN 'Online' ELSE 'Firmware' END) END FROM n",
        numbers + "INSERT INTO run_warnings (record_id, ordinal, warning) SELECT 'rec' || x, 1, "
                  "'Warning ' || (x % 13) FROM n WHERE x % 10 = 0",
        numbers + "INSERT INTO run_segments (record_id, ordinal, section, class_name, post_test, outcome, failed, "
                  "seconds, status_texts) SELECT 'rec' || x, 1, 'Online', 'BringOnline', 0, 'next', 0, 1.5, "
                  "'Power off' FROM n WHERE x % 50 = 0",
        "INSERT INTO station_states (station, method_name, serial_number, segment, state, updated) "
        "SELECT DISTINCT station, method_name, 'SN0', 'Online', 'running', '2024-12-30T11:59:00.000Z' "
        "FROM run_records WHERE record_id IN ('rec0', 'rec1', 'rec2', 'rec3', 'rec4', 'rec5', 'rec6', 'rec7')",
    };
    for (const std::string& statement : statements) {
        long changed = 0;
        if (connection.runUpdateCommand(statement, changed) != 1) {
            std::printf("cannot fill the tables: %s\n", connection.getErrorMessage().c_str());
            return false;
        }
    }
    // The runs went in as one statement, past the store that marks first
    // runs one by one: marked here as `db upgrade` marks an older database.
    const auto marking = Clock::now();
    if (auto failure = host::markFirstRuns(connection)) {
        std::printf("cannot mark the first runs: %s\n", failure->c_str());
        return false;
    }
    std::printf("  first runs of %ld records marked in %.1f s (as db upgrade marks them)\n", records,
                std::chrono::duration<double>(Clock::now() - marking).count());
    // A table that lives for years has been vacuumed by PostgreSQL's
    // autovacuum, whose visibility map lets the first runs' index answer
    // alone; a table just filled has none yet.
    long changed = 0;
    if (connection.runUpdateCommand(postgres ? "VACUUM ANALYZE" : "ANALYZE", changed) != 1) {
        std::printf("cannot analyze the tables: %s\n", connection.getErrorMessage().c_str());
        return false;
    }
    return true;
}

struct Endpoint {
    const char* name;
    std::string path;
};

void measure(const char* engine, const sqltest::DatabaseAddress& address, long records, int rounds) {
    host::WebServer server({address.server, address.database}, std::nullopt, [] {
        return std::chrono::sys_days{std::chrono::year{2024} / 12 / 30} + std::chrono::hours(12);
    });
    auto bound = server.bind({"127.0.0.1", 0});
    if (auto* why = std::get_if<std::string>(&bound)) {
        std::printf("%s\n", why->c_str());
        return;
    }
    std::thread answering([&server] { server.run(); });
    httplib::Client client("127.0.0.1", std::get<int>(bound));
    client.set_read_timeout(120, 0);
    const long middle = records / 2;
    const std::vector<Endpoint> endpoints = {
        {"page /", "/"},
        {"/api/stations", "/api/stations"},
        {"/api/yield 7 days per day", "/api/yield?since=2024-12-24&until=2024-12-30"},
        {"/api/yield 31 days per day", "/api/yield?since=2024-11-30&until=2024-12-30"},
        {"/api/yield 1 day per hour", "/api/yield?since=2024-12-30&until=2024-12-30&period=hour"},
        {"/api/yield 7 days, one station", "/api/yield?since=2024-12-24&until=2024-12-30&station=Station%203"},
        {"/api/runs behind an hour bar", "/api/runs?since=2024-12-30&until=2024-12-30&start=2024-12-30T09"},
        {"/api/units/SERIAL", "/api/units/SN" + std::to_string(middle - middle % 5 + 3)},
        {"/api/units/SERIAL unknown", "/api/units/NO-SUCH"},
        {"/api/runs/RECORD_ID", "/api/runs/rec" + std::to_string(middle)},
    };
    // The floor: a file of the page, which asks nothing of the database.
    std::vector<double> bare;
    for (int round = 0; round < std::max(rounds, 5); ++round) {
        const auto start = Clock::now();
        client.Get("/style.css");
        bare.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    const double floor = figures::spreadOf(bare).median;
    std::printf("%s, %ld run records:\n", engine, records);
    for (const Endpoint& endpoint : endpoints) {
        std::vector<double> ms;
        int status = 0;
        // One answer first, as a browser's first visit warms the caches.
        if (auto warm = client.Get(endpoint.path.c_str())) status = warm->status;
        for (int round = 0; round < rounds; ++round) {
            const auto start = Clock::now();
            auto answer = client.Get(endpoint.path.c_str());
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            status = answer ? answer->status : -1;
        }
        const figures::Spread spread = figures::spreadOf(ms);
        std::printf("  %s\n", figures::figureLine(std::string(endpoint.name) + " (HTTP " + std::to_string(status) + ")",
                                                  spread, ms.size(), "%.1f", "ms", floor,
                                                  {kGoalMs, figures::Better::Lower, figures::Judged::InEveryRound, false})
                                  .c_str());
    }
    server.stop();
    answering.join();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const long records = argc > 1 ? std::max(10L, std::atol(argv[1])) : 1000000L;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string script = sqltest::sampleSchemaText() + host::runRecordsSchema();

    testsupport::TempDir folder;
    // Filling and marking a million runs takes longer than a statement may
    // on a station (15 s); the registry lets the figures' own statements
    // take up to an hour, as it lets `db upgrade` of a large database.
    ::setenv("VELMOR_REGISTRY",
             folder.write("registry.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\n"
                                          "SQLStatementTimeout=3600\n").c_str(),
             1);
    const auto fillStart = Clock::now();
    const sqltest::DatabaseAddress sqlite = sqltest::createSqliteDatabase(folder.file("production.db"), script);
    if (fill(sqlite, false, records)) {
        std::printf("SQLite filled in %.1f s\n", std::chrono::duration<double>(Clock::now() - fillStart).count());
        measure("SQLite", sqlite, records, rounds);
    }
    auto made = sqltest::ScratchPostgresDatabase::create(script);
    if (auto* why = std::get_if<std::string>(&made)) {
        std::printf("PostgreSQL: not measured (%s)\n", why->c_str());
        return 0;
    }
    const auto& postgres = std::get<sqltest::ScratchPostgresDatabase>(made);
    const auto pgStart = Clock::now();
    if (fill(postgres.address(), true, records)) {
        std::printf("PostgreSQL filled in %.1f s\n", std::chrono::duration<double>(Clock::now() - pgStart).count());
        measure("PostgreSQL", postgres.address(), records, rounds);
    }
    return 0;
}
