// The formula functions that read the production database, on an SQLite file
// and on a PostgreSQL server (skipped, naming why, where none answers): the
// worked examples, the boundary rules, every lookup failure and the table
// values that are refused.
#include <gtest/gtest.h>

#include <variant>

#include "basekit/testing/sql_test_databases.h"
#include "function_harness.h"

namespace {

using functiontest::Evaluation;
using functiontest::FunctionHarness;
using Args = std::vector<TokenValue>;

// The sample database with rows for the cases the sample lacks. The sample's
// ANALOG rows share their boundaries at 1000, 2500 and 5000 mm; its DIGITAL
// SSI rows span every length and must never be selected. From 10000 mm on,
// one row per 100 mm holds table values that are no number or out of range.
std::string fixtureScript() {
    // The sample schema comes first, followed by these extra rows. The 'ANALOG 4-20' rows still
    // match LIKE '%ANALOG%'. The rows from 9000 to 9500 in the cycle table, and from 9700 to 9900
    // in the charge pump table, hold empty strings. The charge pump table has no row from 9000 to
    // 9500, nor from 10100 to 10200.
    return sqltest::sampleSchemaText() + R"(
INSERT INTO "Tavrix Cycle Time Table" (Output, "Length Low", "Length High", "Cycle Time", VWindow) VALUES
    ('ANALOG 4-20',  8000.0,  9000.0, '15000', '12'),
    ('ANALOG',       9000.0,  9500.0, '',      ''),
    ('ANALOG',       9500.0,  9900.0, '16000', '12'),
    ('ANALOG',      10000.0, 10100.0, 'abc',   '5'),
    ('ANALOG',      10100.0, 10200.0, '12x',   '12x'),
    ('ANALOG',      10200.0, 10300.0, ' 8000 ', ' 5 '),
    ('ANALOG',      10300.0, 10400.0, '1999',  '64'),
    ('ANALOG',      10400.0, 10500.0, '65536', '300'),
    ('ANALOG',      10500.0, 10600.0, '65535', '63'),
    ('ANALOG',      10600.0, 10700.0, '2000',  '-1'),
    ('ANALOG',      10700.0, 10800.0, '4294967296', '  '),
    ('ANALOG',      10800.0, 10900.0, '4000',  '10');
INSERT INTO "Tavrix Charge Pump Table" (Output, "Length Low", "Length High", "Charge Pump Setting") VALUES
    ('ANALOG 4-20',  8000.0,  9000.0, '1'),
    ('ANALOG',       9500.0,  9700.0, '3'),
    ('ANALOG',       9700.0,  9900.0, ''),
    ('ANALOG',      10000.0, 10100.0, '1'),
    ('ANALOG',      10200.0, 10300.0, ' 2 '),
    ('ANALOG',      10500.0, 10600.0, 'abc'),
    ('ANALOG',      10800.0, 10900.0, '1x');
)";
}

// The lower bound is exclusive and the upper one inclusive, so 1000.000000 matches only the row
// that ends at 1000. The length is spliced into the text exactly as the function prints it, with
// six decimals.
std::string cycleTimeQuery(const char* length) {
    return std::string("SELECT [Cycle Time] FROM [Tavrix Cycle Time Table] WHERE Output LIKE '%ANALOG%' AND ([Length Low] < ") +
           length + " AND " + length + " <= [Length High])";
}
// Both bounds are inclusive here, unlike the cycle time query. A length on a shared boundary, such
// as 1000, therefore matches two rows.
std::string vWindowQuery(const char* length) {
    return std::string("SELECT VWindow FROM [Tavrix Cycle Time Table] WHERE Output LIKE '%ANALOG%' AND (") + length +
           " >= [Length Low] AND [Length High] >= " + length + ")";
}
// The same inclusive form as the VWindow query. At 9700 it matches both the 9500 to 9700 row and
// the 9700 to 9900 row.
std::string chargePumpQuery(const char* length) {
    return std::string("SELECT [Charge Pump Setting] FROM [Tavrix Charge Pump Table] WHERE Output LIKE '%ANALOG%' AND (") +
           length + " >= [Length Low] AND [Length High] >= " + length + ")";
}

// The failure of a table value that is no number or out of range.
std::string badEntry(const char* column, const char* value, const std::string& query, const char* why) {
    // For example: "Invalid Cycle Time field entry of 'abc' for query '...': not a whole number".
    // The value is quoted exactly as stored, blanks included.
    return std::string("Invalid ") + column + " field entry of '" + value + "' for query '" + query + "': " + why;
}

struct LookupCase {
    const char* className;
    Args arguments;
    long result;
    std::string failure;  // empty: success; else the message box, warning and stop
};

// The first argument of the global function is a filter: 0, 7 and -3 all give 0x334014. An empty
// table value gives the plainer "Invalid entry in ... field" message instead of badEntry. At 10550
// the VWindow of 63 passes, so the charge pump's 'abc' is the fault reported. This shows that
// VWindow is checked before the charge pump. Cycle times of 2000 and 65535 are accepted at the
// ends of their range, while 4294967296 is refused as out of range.
std::vector<LookupCase> lookupCases() {
    const char* cycle = "TavrixAnalogCycleTimeFunction";
    const char* global = "TavrixAnalogGlobalConfigurationFunction";
    return {
        {cycle, {500.0}, 2000, ""},
        {cycle, {1000.0}, 2000, ""},  // on a boundary: the row below (lower bound exclusive)
        {cycle, {1000.5}, 4000, ""},
        {cycle, {8500.0}, 15000, ""},
        {cycle, {20000.0}, 0, "Invalid record count of 0 for query '" + cycleTimeQuery("20000.000000") + "'"},
        {cycle, {9200.0}, 0, "Invalid entry in Cycle Time field for query '" + cycleTimeQuery("9200.000000") + "'"},

        {global, {0L, 8500.0, "V12", 0.0}, 0x33800C, ""},
        {global, {0L, 500.0, "V12", 0.0}, 0x334014, ""},
        {global, {7L, 500.0, "V12", 0.0}, 0x334014, ""},  // the filter takes no part
        {global, {-3L, 500.0, "V12", 0.0}, 0x334014, ""},
        {global, {0L, 500.0, "A11", 0.0}, 0x124014, ""},
        {global, {0L, 500.0, "A12", 0.0}, 0x224014, ""},
        {global, {0L, 3000.0, "V03", 250.0}, 0x338005, ""},
        {global, {0L, 3000.0, "V7x", 0.0}, 0x448005, ""},
        {global, {0L, 5000.5, "V21", 0.0}, 0x14C002, ""},
        {global, {0L, 9600.0, "V12", 0.0}, 0,
         badEntry("Charge Pump Setting", "3", chargePumpQuery("9600.000000"), "outside 0 to 2")},
        // Both bounds inclusive: two rows share 1000 mm, and 9700 mm in the charge pump table.
        {global, {0L, 1000.0, "V12", 0.0}, 0,
         "Invalid record count of 2 for query '" + vWindowQuery("1000.000000") + "'"},
        {global, {0L, 9700.0, "V12", 0.0}, 0,
         "Invalid record count of 2 for query '" + chargePumpQuery("9700.000000") + "'"},
        {global, {0L, 20000.0, "V12", 0.0}, 0,
         "Invalid record count of 0 for query '" + vWindowQuery("20000.000000") + "'"},
        {global, {0L, 9200.0, "V12", 0.0}, 0,
         "Invalid VWindow field entry for query '" + vWindowQuery("9200.000000") + "'"},
        {global, {0L, 9800.0, "V12", 0.0}, 0,
         "Invalid Charge Pump Setting field entry for query '" + chargePumpQuery("9800.000000") + "'"},

        // Table values that are no number, or more than their field holds.
        {cycle, {10050.0}, 0, badEntry("Cycle Time", "abc", cycleTimeQuery("10050.000000"), "not a whole number")},
        {cycle, {10150.0}, 0, badEntry("Cycle Time", "12x", cycleTimeQuery("10150.000000"), "not a whole number")},
        {cycle, {10250.0}, 8000, ""},  // blanks around a number are no fault
        {cycle, {10350.0}, 0, badEntry("Cycle Time", "1999", cycleTimeQuery("10350.000000"), "outside 2000 to 65535")},
        {cycle, {10450.0}, 0, badEntry("Cycle Time", "65536", cycleTimeQuery("10450.000000"), "outside 2000 to 65535")},
        {cycle, {10550.0}, 65535, ""},
        {cycle, {10650.0}, 2000, ""},
        {cycle, {10750.0}, 0,
         badEntry("Cycle Time", "4294967296", cycleTimeQuery("10750.000000"), "outside 2000 to 65535")},
        {global, {0L, 10050.0, "V12", 0.0}, 0x338005, ""},
        {global, {0L, 10250.0, "V12", 0.0}, 0x33C005, ""},
        {global, {0L, 10150.0, "V12", 0.0}, 0,
         badEntry("VWindow", "12x", vWindowQuery("10150.000000"), "not a whole number")},
        {global, {0L, 10350.0, "V12", 0.0}, 0,
         badEntry("VWindow", "64", vWindowQuery("10350.000000"), "outside 0 to 63")},
        {global, {0L, 10450.0, "V12", 0.0}, 0,
         badEntry("VWindow", "300", vWindowQuery("10450.000000"), "outside 0 to 63")},
        {global, {0L, 10650.0, "V12", 0.0}, 0,
         badEntry("VWindow", "-1", vWindowQuery("10650.000000"), "outside 0 to 63")},
        {global, {0L, 10750.0, "V12", 0.0}, 0,
         badEntry("VWindow", "  ", vWindowQuery("10750.000000"), "not a whole number")},
        {global, {0L, 10550.0, "V12", 0.0}, 0,  // VWindow 63, the largest, passes
         badEntry("Charge Pump Setting", "abc", chargePumpQuery("10550.000000"), "not a whole number")},
        {global, {0L, 10850.0, "V12", 0.0}, 0,
         badEntry("Charge Pump Setting", "1x", chargePumpQuery("10850.000000"), "not a whole number")},

        {global, {0L, 500.0, "V45", 0.0}, 0,
         "TavrixAnalogGlobalConfiguration Function: Invalid Tavrix Analog Output Specifier of 'V45'"},
        {global, {0L, 500.0, "V1", 0.0}, 0,
         "TavrixAnalogGlobalConfiguration Function: Invalid Tavrix Analog Output Specifier of 'V1'"},
        {global, {0L, 500.0, "B12", 0.0}, 0,
         "TavrixAnalogGlobalConfiguration Function: Invalid Tavrix Analog Output Specifier of 'B12'"},
    };
}

void runLookupCases(FunctionHarness& host) {
    for (const LookupCase& c : lookupCases()) {
        // The trace names the length: argument 1 for the global function, whose argument 0 is the
        // filter, and argument 0 for the cycle time function. It adds the output specifier when
        // there is one.
        SCOPED_TRACE(testing::Message() << c.className << " " << c.arguments[c.arguments.size() > 1 ? 1 : 0].asString()
                                        << (c.arguments.size() > 2 ? " " + c.arguments[2].asString() : ""));
        // The ASSERTs end the whole loop on a case the harness cannot build or validate, since
        // later evaluations would mean nothing.
        const auto function = FunctionHarness::make(c.className, c.arguments);
        ASSERT_TRUE(function);
        ASSERT_EQ(function->isValid(), 1) << function->getErrorText();
        const Evaluation e = host.evaluate(*function);
        EXPECT_EQ(e.result, c.result);
        // A failure must show up exactly once as a message box and once as a warning, and stop the
        // run once. A success shows none of these.
        const std::vector<std::string> reported =
            c.failure.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.failure};
        EXPECT_EQ(e.messageBoxes, reported);
        EXPECT_EQ(e.warnings, reported);
        EXPECT_EQ(e.stops, c.failure.empty() ? 0 : 1);
        // Lookups never touch the test status, whether they succeed or fail.
        EXPECT_EQ(e.testStatus, 0.0);
    }
}

TEST(DatabaseFunctions, LookupsOnSqlite) {
    FunctionHarness host;
    const auto address = sqltest::createSqliteDatabase(host.dir().file("production.db"), fixtureScript());
    host.useDatabase(address.server, address.database);
    runLookupCases(host);
}

// The scratch database comes back as a variant: either the database or the text of why it could
// not be made, which the ASSERT prints.
TEST(DatabaseFunctions, LookupsOnPostgres) {
    SQLTEST_REQUIRE_POSTGRES();
    auto created = sqltest::ScratchPostgresDatabase::create(fixtureScript());
    ASSERT_TRUE(std::holds_alternative<sqltest::ScratchPostgresDatabase>(created)) << std::get<std::string>(created);
    const auto& database = std::get<sqltest::ScratchPostgresDatabase>(created);
    FunctionHarness host;
    host.useDatabase(database.address().server, database.address().database);
    runLookupCases(host);
}

// The length comes from a variable, so one function object is evaluated again and again. After a
// good 8500 mm lookup, a failing length must leave both the result and the stored value at the
// good one.
TEST(DatabaseFunctions, AFailedLookupKeepsThePreviousResult) {
    FunctionHarness host;
    const auto address = sqltest::createSqliteDatabase(host.dir().file("production.db"), fixtureScript());
    host.useDatabase(address.server, address.database);
    Variable* length = VariableManager::instance()->addNumberVariable("Length", 8500.0);
    for (const char* name : {"TavrixAnalogCycleTimeFunction", "TavrixAnalogGlobalConfigurationFunction"}) {
        SCOPED_TRACE(name);
        const bool global = std::string(name) == "TavrixAnalogGlobalConfigurationFunction";
        length->setValue(8500.0);
        // The global function takes the constant filter 0 first and then the length variable,
        // specifier and last constant, in that order. The cycle time function takes only the
        // length.
        auto function = FunctionHarness::make(name, global ? Args{0L} : Args{});
        function->addArgument(std::make_unique<VariableToken>(*length));
        if (global) {
            function->addArgument(std::make_unique<ConstantToken>(TokenValue("V12"), "\"V12\""));
            function->addArgument(std::make_unique<ConstantToken>(TokenValue(0.0), "0.0"));
        }
        ASSERT_EQ(function->isValid(), 1);
        // 8500 mm falls in the 'ANALOG 4-20' rows added by the fixture, which give 15000 and
        // 0x33800C.
        const long good = global ? 0x33800C : 15000;
        EXPECT_EQ(host.evaluate(*function).result, good);
        // No row; then a cycle time of 65536 and a VWindow of 300.
        for (const double failing : {20000.0, 10450.0}) {
            SCOPED_TRACE(failing);
            length->setValue(failing);
            const Evaluation failed = host.evaluate(*function);
            EXPECT_EQ(failed.result, good);
            EXPECT_EQ(failed.stored, good);
            EXPECT_EQ(failed.stops, 1);
            EXPECT_EQ(failed.warnings.size(), 1u);
        }
    }
}

TEST(DatabaseFunctions, AnUnreachableDatabaseOrAMissingTableIsReportedWithTheConnectionsMessage) {
    FunctionHarness host;
    // Only the cycle-time table: the VWindow lookup works, the charge pump's fails.
    const std::string cycleOnly = fixtureScript().substr(0, fixtureScript().find("-- Charge pump"));
    const auto partial = sqltest::createSqliteDatabase(host.dir().file("partial.db"), cycleOnly);
    const struct {
        const char* what;
        std::string database;
        const char* className;
        Args arguments;
        const char* named;  // a part of the connection's message
    } cases[] = {
        {"missing file", host.dir().file("missing.db"), "TavrixAnalogCycleTimeFunction", {500.0}, "missing.db"},
        {"missing file", host.dir().file("missing.db"), "TavrixAnalogGlobalConfigurationFunction",
         {0L, 500.0, "V12", 0.0}, "missing.db"},
        {"missing table", partial.database, "TavrixAnalogGlobalConfigurationFunction", {0L, 500.0, "V12", 0.0},
         "Tavrix Charge Pump Table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " " << c.className);
        // With an empty server, the SQLite connection is given only the file path.
        host.useDatabase("", c.database);
        const auto function = FunctionHarness::make(c.className, c.arguments);
        const Evaluation e = host.evaluate(*function);
        EXPECT_EQ(e.result, 0);
        ASSERT_EQ(e.messageBoxes.size(), 1u);
        // Only part of the connection's own message is matched: the missing file's name or the
        // missing table's name.
        EXPECT_NE(e.messageBoxes[0].find(c.named), std::string::npos) << e.messageBoxes[0];
        // The warning carries the same text as the message box.
        EXPECT_EQ(e.warnings, e.messageBoxes);
        EXPECT_EQ(e.stops, 1);
    }
}

}  // namespace
