/*
 * Times formula functions that look values up in the length tables, on SQLite and, when a server
 * is available, on a scratch PostgreSQL database, at each of three table sizes. For each size a
 * fresh database is built and padded by growTables. measure then points the registry at that
 * database, takes the bare-query floor with roundTrip, checks each subject's result and times it.
 * The medians of the two engines are matched by subject name, and their ratio is compared with
 * kGoalRatio.
 */
#include "function_lookup_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "basekit/sql_connection.h"
#include "basekit/testing/sql_test_databases.h"
#include "platform/testing/temp_dir.h"
#include "plugin/base_tavrix_analog_function.h"
#include "plugin/brick_entry_points.h"
#include "testkit/argument_tokens.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTableSizes[] = {10, 1000, 100000};
constexpr double kGoalRatio = 2.0;  // PostgreSQL's median within twice SQLite's

struct Spread {
    double min = 0, median = 0, max = 0;
};

// The median here is the upper middle value for an even count: four sorted values give values[2],
// the third. Needs at least one value, because front() and back() are read.
Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// Produces the function by its class name and hands it each argument, in list order, as a constant
// token carrying the value and its string form.
std::unique_ptr<BaseTavrixAnalogFunction> make(const char* className, const std::vector<TokenValue>& arguments) {
    std::unique_ptr<BaseTavrixAnalogFunction> function(dynamic_cast<BaseTavrixAnalogFunction*>(ProduceObject(className)));
    for (const TokenValue& value : arguments) function->addArgument(std::make_unique<ConstantToken>(value, value.asString()));
    return function;
}

// open() reports success as 1. On any other result the error is printed and the caller gives up on
// this address.
bool openAt(SQLConnection& connection, const sqltest::DatabaseAddress& address) {
    connection.setServer(address.server);
    connection.setDatabase(address.database);
    if (connection.open() == 1) return true;
    std::printf("cannot open the database: %s\n", connection.getErrorMessage().c_str());
    return false;
}

// Fills both length tables up to `rows` rows: the sample's rows stay the
// only ANALOG rows for the measured lengths, the others are rows of other
// outputs in 1 mm steps over the same lengths, as a catalogue of many
// output kinds would hold them.
bool growTables(const sqltest::DatabaseAddress& address, int rows) {
    SQLConnection connection;
    if (!openAt(connection, address)) return false;
    // The recursive CTE yields x = 0 .. rows - 6, that is rows - 5 numbers: 1000 rows give 995
    // inserted rows per table.
    const std::string numbers =
        "WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x + 1 < " + std::to_string(rows - 5) + ") ";
    const std::string values = " SELECT 'DIGITAL SSI ' || (x % 97), x % 7600, x % 7600 + 1";
    long changed = 0;
    // With rows <= 5 nothing is inserted and the tables count as filled. Otherwise the two inserts
    // and ANALYZE run in order, and the first failure stops the chain.
    if (rows <= 5 ||
        (connection.runUpdateCommand(numbers + "INSERT INTO [Tavrix Cycle Time Table] (Output, [Length Low], "
                                               "[Length High], [Cycle Time], VWindow)" + values + ", '1000', '1' FROM n",
                                     changed) == 1 &&
         connection.runUpdateCommand(numbers + "INSERT INTO [Tavrix Charge Pump Table] (Output, [Length Low], "
                                               "[Length High], [Charge Pump Setting])" + values + ", '1' FROM n",
                                     changed) == 1 &&
         // Statistics, as a server's routine maintenance keeps them after a load.
         connection.runUpdateCommand("ANALYZE", changed) == 1))
        return true;
    std::printf("cannot fill the tables: %s\n", connection.getErrorMessage().c_str());
    return false;
}

// One bare round trip on an open connection of the same kind: the least a
// lookup can cost.
Spread roundTrip(const sqltest::DatabaseAddress& address, int count, int rounds) {
    SQLConnection connection;
    // A connection that will not open yields an all-zero floor.
    if (!openAt(connection, address)) return {};
    std::vector<double> perCall;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            auto rows = connection.openFromCommand("SELECT 1");
            if (rows) rows->readRow();
        }
        // Milliseconds per call is the round's time divided by count: 50 calls in 10 ms give 0.2.
        perCall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / count);
    }
    return spreadOf(perCall);
}

struct Subject {
    const char* name;
    const char* className;
    std::vector<TokenValue> arguments;
    long expected;
};

const std::vector<Subject>& subjects() {
    // Built once. expected is the integer each subject must return from evaluate(1) before it is
    // timed.
    static const std::vector<Subject> all = {
        {"CycleTime(3000.0)", "TavrixAnalogCycleTimeFunction", {3000.0}, 8000},
        {"GlobalConfiguration(0, 3000.0, \"V12\", 0.0)", "TavrixAnalogGlobalConfigurationFunction",
         {0L, 3000.0, "V12", 0.0}, 0x338005},
    };
    return all;
}

// Median per evaluation of each subject, keyed by its name; empty when a
// subject gave a wrong result.
std::map<std::string, double> measure(const char* engine, const sqltest::DatabaseAddress& address,
                                      const testsupport::TempDir& dir, int rows, int count, int rounds) {
    // The registry file and VELMOR_REGISTRY are set before any subject is made. The same
    // registry.ini in dir is overwritten for each engine.
    const std::string registry = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nSQLServer=" + address.server +
                                 "\nSQLDatabase=" + address.database + "\n";
    ::setenv("VELMOR_REGISTRY", dir.write("registry.ini", registry).c_str(), 1);
    const Spread floor = roundTrip(address, count, rounds);
    std::map<std::string, double> medians;
    for (const Subject& s : subjects()) {
        std::unique_ptr<BaseTavrixAnalogFunction> function = make(s.className, s.arguments);
        // One invalid or wrong subject discards the whole engine, including medians of subjects
        // already measured, so no ratios print for that size.
        if (function->isValid() != 1 || function->evaluate(1).asInteger() != s.expected) {
            std::printf("%-10s %7d rows  %-42s gives %ld, not %ld: not measured\n", engine, rows, s.name,
                        function->getValue().asInteger(), s.expected);
            return {};
        }
        std::vector<double> perEvaluation;
        for (int r = 0; r < rounds; ++r) {
            const auto start = Clock::now();
            for (int i = 0; i < count; ++i) function->evaluate(1);
            perEvaluation.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / count);
        }
        const Spread spread = spreadOf(perEvaluation);
        medians[s.name] = spread.median;
        std::printf("%-10s %7d rows  %-42s %8.3f / %8.3f / %8.3f ms  (floor %6.3f ms per query)\n", engine, rows,
                    s.name, spread.min, spread.median, spread.max, floor.median);
    }
    return medians;
}

}  // namespace

namespace lookupbench {

void printLookupFigures(int count, int rounds) {
    std::printf("Formula function lookups: ms per evaluation, min / median / max over %d rounds of %d evaluations;\n"
                "floor: the median of one bare query (SELECT 1) on an open connection of the same engine;\n"
                "goal: PostgreSQL's median within %.0fx SQLite's.\n",
                rounds, count, kGoalRatio);
    // With a reason set, PostgreSQL is skipped at every table size and only the SQLite lines
    // print.
    const auto why = sqltest::postgresUnavailableReason();
    if (why) std::printf("PostgreSQL not measured: %s\n", why->c_str());
    for (const int rows : kTableSizes) {
        // Each size gets its own directory and SQLite file, so rows from the previous size never
        // carry over.
        testsupport::TempDir dir;
        const auto sqlite = sqltest::createSqliteDatabase(dir.file("production.db"), sqltest::sampleSchemaText());
        // A failure to fill the SQLite tables ends the whole run, not just this size.
        if (!growTables(sqlite, rows)) return;
        const auto onSqlite = measure("SQLite", sqlite, dir, rows, count, rounds);
        if (why) continue;
        auto created = sqltest::ScratchPostgresDatabase::create(sqltest::sampleSchemaText());
        if (auto* failure = std::get_if<std::string>(&created)) {
            std::printf("PostgreSQL not measured: %s\n", failure->c_str());
            continue;
        }
        // The reference stays valid while created lives, that is, for the rest of this iteration.
        const auto& postgres = std::get<sqltest::ScratchPostgresDatabase>(created).address();
        if (!growTables(postgres, rows)) continue;
        const auto onPostgres = measure("PostgreSQL", postgres, dir, rows, count, rounds);
        for (const auto& [name, median] : onPostgres) {
            const auto other = onSqlite.find(name);
            // Subjects missing on SQLite, or with a zero median there, get no ratio. Example: 0.9
            // ms over 0.4 ms is 2.25, above 2.0, so NOT MET.
            if (other == onSqlite.end() || other->second <= 0) continue;
            const double ratio = median / other->second;
            std::printf("%-10s %7d rows  %-42s PostgreSQL / SQLite = %.2f (goal <= %.1f): %s\n", "", rows,
                        name.c_str(), ratio, kGoalRatio, ratio <= kGoalRatio ? "met" : "NOT MET");
        }
    }
}

}  // namespace lookupbench
