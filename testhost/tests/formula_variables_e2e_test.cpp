// Formula variables in a real run: tavrix-host computes them with the real
// brick's functions from an SQLite production database and a communication
// segment writes one into the simulated sensor.
#include <gtest/gtest.h>

#include "basekit/testing/sql_test_databases.h"
#include "host_e2e_support.h"

namespace {

using namespace hoste2e;
using Strings = std::vector<std::string>;

// The example method's devices and bring-online, with `variables` and a
// segment that writes GC into the "Global Configuration" field ($1D).
std::string formulaMethod(const std::string& variables) {
    // The order in Segments makes WriteGlobal the second segment in the report, and Field=29 is
    // the decimal form of $1D.
    return "[Method]\nName=Formula test\nSegments=Online,WriteGlobal\n"
           "[Device Sensor]\nClass=TavrixAnalogSerialDevice\nPort=sensor-port\n"
           "[Device Supply]\nClass=SimulatedPowerSupply\nControl=sensor.control\nTimeout=2000\n"
           "[Variables]\n" + variables +
           "[Online]\nClass=TavrixAnalogBringOnlineTestSegment\nPSDevClass=SimulatedPowerSupply\nAbortOnError=1\n"
           "[WriteGlobal]\nClass=TavrixAnalogCommunicationTestSegment\nMode=1\nField=29\nVar=GC\nAbortOnError=1\n";
}

// Each test gets a fresh folder with an SQLite production database built from the sample schema.
class FormulaRun : public ::testing::Test {
protected:
    void SetUp() override {
        const auto address = sqltest::createSqliteDatabase(folder.file("production.db"), sqltest::sampleSchemaText());
        // The registry file names that database under SQLDatabase, and run() hands the host its
        // path through VELMOR_REGISTRY.
        registry = folder.write("registry.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nSQLServer=\n"
                                                "SQLDatabase=" + address.database + "\n");
    }
    e2e::RunResult run(const std::string& variables) {
        // Each call rewrites formula.method and reuses report.json, so the cases in a loop share
        // one folder.
        const std::string method = folder.write("formula.method", formulaMethod(variables));
        return tavrixHost({"run", method, "--report", folder.file("report.json")}, {{"VELMOR_REGISTRY", registry}});
    }
    QJsonObject variablesOf(const QJsonObject& report) {
        // Only the first specimen is read, since this method tests one sensor.
        return report["specimens"].toArray()[0].toObject()["variables"].toObject();
    }

    MethodFolder folder;
    std::string registry;
};

TEST_F(FormulaRun, AComputedVariableIsWrittenIntoTheSensor) {
    // The sensor is started before the run so that bring-online reaches it; the argument-error
    // test starts none, because its runs end with exit code 2.
    folder.startSensor();
    // 500 mm: VWindow 20, charge pump 0 (0x40); V12: 0x33. The scaling reads
    // the gain computed above it: 2^32 / (32768 * 1000) = 131.07.
    const e2e::RunResult r = run("Length=500.0\nOutput=\"V12\"\nGC=TavrixAnalogGlobalConfiguration(0, Length, Output, 0.0)\n"
                                 "Gain=TavrixAnalogDACGain(20.0, 4.0, 4.0, 12.0)\nScale=TavrixAnalogOutputScaling(0.0, Gain)\n");
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    const QJsonObject report = folder.report();
    EXPECT_EQ(variablesOf(report)["GC"].toDouble(), 0x334014);
    EXPECT_EQ(variablesOf(report)["Gain"].toDouble(), 32768);
    // The report holds 131, not 131.07, so the scaling value is reported without its fraction.
    EXPECT_EQ(variablesOf(report)["Scale"].toDouble(), 131);
    EXPECT_EQ(outcomes(report), (Strings{"Online:next", "WriteGlobal:next"}));
    const QJsonArray texts =
        report["specimens"].toArray()[0].toObject()["segments"].toArray()[1].toObject()["statusTexts"].toArray();
    ASSERT_GE(texts.size(), 2);
    // GC appears as eight hexadecimal digits in the status text.
    EXPECT_EQ(texts[1].toString(), "Writing field $1D = $00334014");
}

TEST_F(FormulaRun, AnArgumentErrorStopsTheRunWithTheFunctionsMessage) {
    const struct {
        const char* variables;
        const char* message;
    } cases[] = {
        {"GC=TavrixAnalogGlobalConfiguration(0, 500, \"V12\", 0.0)\n",
         "[Variables] GC: TavrixAnalogGlobalConfiguration function must have a double for its length and full-scale "
         "velocity arguments"},
        {"GC=TavrixAnalogCycleTime()\n", "[Variables] GC: TavrixAnalogCycleTime function must have 1 arguments"},
        {"GC=TavrixAnalogCycleTime(Later)\nLater=TavrixAnalogCycleTime(500.0)\n",
         "[Variables] GC: TavrixAnalogCycleTime: the variable Later is computed later"},
        {"GC=TavrixAnalogCycleTime(Nowhere)\n", "[Variables] GC: TavrixAnalogCycleTime: no variable Nowhere"},
        {"GC=TavrixAnalogNoSuch(1)\n", "[Variables] GC: the brick has no formula function TavrixAnalogNoSuch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variables);
        // Every case ends with exit code 2, apart from the exit code 1 of a run that fails, and
        // each message begins with the section and variable.
        const e2e::RunResult r = run(c.variables);
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }
}

// A length of 20000.0 matches no row of the cycle-time table, so the lookup finds zero records;
// the run still writes a report and exits with 1.
TEST_F(FormulaRun, AFailedLookupFailsTheRunWithTheFunctionsWarning) {
    folder.startSensor();
    const e2e::RunResult r = run("GC=TavrixAnalogGlobalConfiguration(0, 20000.0, \"V12\", 0.0)\n");
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    const QJsonObject report = folder.report();
    EXPECT_FALSE(report["passed"].toBool());
    const Strings reported = warnings(report);
    // The query shows the length with six decimals, as the function formats it.
    const std::string expected =
        "Invalid record count of 0 for query 'SELECT VWindow FROM [Tavrix Cycle Time Table] WHERE Output LIKE "
        "'%ANALOG%' AND (20000.000000 >= [Length Low] AND [Length High] >= 20000.000000)'";
    EXPECT_NE(std::find(reported.begin(), reported.end(), expected), reported.end()) << r.err;
    // The test stopped before its segments.
    EXPECT_EQ(outcomes(report), (Strings{"Online:not run", "WriteGlobal:not run"}));
    // GC stays 0.0 after the failed lookup.
    EXPECT_EQ(variablesOf(report)["GC"].toDouble(), 0.0);
}

}  // namespace
