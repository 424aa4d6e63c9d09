// The read-back after the store of the set commands: the real tavrix program
// against the real simulated sensor, which acknowledges the Sets of the
// fields given with --keep and keeps their old values.
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

using namespace e2e;
using Args = std::vector<std::string>;

// The simulated sensor as it starts: output 2 is 4-20 mA over 0 to 1000 mm
// (0x0D 0, 0x0E 1000000 um), its DAC gain 0x10000 and DAC 2's highest count
// gives 20 mA (0x13 20000); the cycle time is 2000.
const Args kOutput2Set = {"output", "2", "set", "--function", "position", "--magnet", "2", "--null", "50",
                          "--span", "500", "--out-null", "4", "--out-span", "20", "--err-low", "4",
                          "--err-high", "20", "--err-other", "12", "--yes"};

struct Case {
    const char* name;
    const char* keep;
    Args args;
    const char* notTaken;   // standard error when the read-back finds what was kept
    std::string stored;     // standard output of a run that succeeds
    int fieldsWritten;      // each read back once after the store
};

const Case kCases[] = {
    {"output 2 set", "0D,0E", kOutput2Set,
     "tavrix: after the store the sensor holds other values than those written in 2 of 9 fields:\n"
     "tavrix:   field 0x0D (Start Pos - Chan 2): written 0x0000C350, sensor 0x00000000\n"
     "tavrix:   field 0x0E (End Pos - Chan 2): written 0x0007A120, sensor 0x000F4240\n",
     "output 2 set: 9 fields written and stored\n", 9},
    {"factory set", "1C", {"factory", "set", "cycle-time", "1F40"},
     "tavrix: after the store the sensor holds other values than those written in 1 of 6 fields:\n"
     "tavrix:   field 0x1C (Cycle Time): written 0x00001F40, sensor 0x000007D0\n",
     "factory set: 6 fields written and stored in the EEPROM user space:\n"
     "  Serial Number: 123456\n"
     "  Length: 1000.000 mm\n"
     "  Cycle Time: 1F40 hexadecimal (was 07D0)\n"
     "  Gradient: 8.97527 (2830.00) uS/in (m/s)\n"
     "  Offset: 0.000 mm\n"
     "  Charge Pump Stages: 1 Stage\n"
     "  VWindow: 5 (was 20)\n"
     "  Filter: 0\n", 6},
    {"dac 2 manual-setup", "11", {"dac", "2", "manual-setup", "--yes"},
     "tavrix: after the store the sensor holds other values than those written in 1 of 4 fields:\n"
     "tavrix:   field 0x11 (DAC Gain - Chan 2): written 0x00000000, sensor 0x00010000\n",
     "dac 2: output 2 set up for a manual calibration, 4 fields written and stored\n", 4},
    {"dac 2 set", "13", {"dac", "2", "set", "--type", "current", "--at-min", "4", "--at-max", "19.5"},
     "tavrix: after the store the sensor holds other values than those written in 1 of 5 fields:\n"
     "tavrix:   field 0x13 (DAC Output At Max - Chan 2): written 0x00004C2C, sensor 0x00004E20\n",
     "dac 2 set: current, 4.000 mA at the minimum, 19.500 mA at the maximum; written and stored\n", 5},
};

// tavrix with `args` against a simulated sensor started with `sensorOptions`:
// the run and its communications log.
struct LoggedRun {
    RunResult result;
    std::string traffic;
};
LoggedRun runLogged(const Args& sensorOptions, const Args& args) {
    TempDir dir;
    SimulatedSensor sensor(sensorOptions);
    const std::string log = dir.file("log.txt");
    LoggedRun run{tavrix(with({"--port", sensor.path(), "--log", log}, args)), {}};
    run.traffic = readFile(log);
    return run;
}

// The Gets and Sets that follow the one store (Set of 0x44) of a log.
int getsAfterTheStore(const std::string& traffic) {
    const auto store = traffic.rfind("TX: [Set][BB]");
    return store == std::string::npos ? -1 : countOf(traffic.substr(store), "TX: [Get]");
}
int setsAfterTheStore(const std::string& traffic) {
    const auto store = traffic.rfind("TX: [Set][BB]");
    return store == std::string::npos ? -1 : countOf(traffic.substr(store), "TX: [Set]") - 1;
}

}  // namespace

TEST(TavrixReadBackEndToEnd, AFieldTheSensorKeptIsNamedWithBothValuesAndExitsOne) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const LoggedRun run = runLogged({"--keep", c.keep}, c.args);
        EXPECT_EQ(run.result.exitCode, 1) << describe(run.result);
        EXPECT_EQ(run.result.err, c.notTaken);
        EXPECT_EQ(run.result.out, "");
        EXPECT_EQ(countOf(run.traffic, "TX: [Set][BB]"), 1) << "stored once";
        EXPECT_EQ(setsAfterTheStore(run.traffic), 0) << run.traffic;
        EXPECT_EQ(getsAfterTheStore(run.traffic), c.fieldsWritten) << run.traffic;
    }
}

TEST(TavrixReadBackEndToEnd, NoVerifyReadsNothingBackAndASensorThatTakesEveryFieldPasses) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const LoggedRun unverified = runLogged({"--keep", c.keep}, with(c.args, {"--no-verify"}));
        EXPECT_EQ(unverified.result.exitCode, 0) << describe(unverified.result);
        EXPECT_EQ(unverified.result.out, c.stored);
        EXPECT_EQ(getsAfterTheStore(unverified.traffic), 0) << unverified.traffic;

        const LoggedRun taken = runLogged({}, c.args);
        EXPECT_EQ(taken.result.exitCode, 0) << describe(taken.result);
        EXPECT_EQ(taken.result.out, c.stored);
        EXPECT_EQ(getsAfterTheStore(taken.traffic), c.fieldsWritten) << taken.traffic;
    }
}
