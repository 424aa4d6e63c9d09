// The read-back after the store of the set commands: the real tavrix program
// against the real simulated sensor, which acknowledges the Sets of the
// fields given with --keep and keeps their old values.
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

using namespace e2e;
using Args = std::vector<std::string>;

// The simulated sensor as it starts: output 2 is 0-10 V over 0 to 1000 mm
// (0x0D 0, 0x0E 1000000 um), its DAC gain 0x10000 and DAC 2's highest count
// gives 10 V (0x13 10000); the cycle time is 2000.
const Args kOutput2Set = {"output", "2", "set", "--function", "position", "--magnet", "2", "--null", "50",
                          "--span", "500", "--out-null", "0", "--out-span", "10", "--err-low", "0",
                          "--err-high", "10", "--err-other", "5", "--yes"};

struct Case {
    const char* name;
    const char* keep;
    Args args;
    const char* notTaken;   // standard error when the read-back finds what was kept
    const char* verified;   // standard output with --no-verify, where nothing is read back
};

const Case kCases[] = {
    {"output 2 set", "0D,0E", kOutput2Set,
     "tavrix: after the store the sensor holds other values than those written in 2 of 9 fields:\n"
     "tavrix:   field 0x0D (Start Pos - Chan 2): written 0x0000C350, sensor 0x00000000\n"
     "tavrix:   field 0x0E (End Pos - Chan 2): written 0x0007A120, sensor 0x000F4240\n",
     "output 2 set: 9 fields written and stored\n"},
    {"factory set", "1C", {"factory", "set", "cycle-time", "1F40"},
     "tavrix: after the store the sensor holds other values than those written in 1 of 6 fields:\n"
     "tavrix:   field 0x1C (Cycle Time): written 0x00001F40, sensor 0x000007D0\n",
     "factory set: 6 fields written and stored\n"},
    {"dac 2 manual-setup", "11", {"dac", "2", "manual-setup", "--yes"},
     "tavrix: after the store the sensor holds other values than those written in 1 of 4 fields:\n"
     "tavrix:   field 0x11 (DAC Gain - Chan 2): written 0x00000000, sensor 0x00010000\n",
     "dac 2: output 2 set up for a manual calibration, 4 fields written and stored\n"},
    {"dac 2 set", "13", {"dac", "2", "set", "--type", "current", "--at-min", "4", "--at-max", "19.5"},
     "tavrix: after the store the sensor holds other values than those written in 1 of 5 fields:\n"
     "tavrix:   field 0x13 (DAC Output At Max - Chan 2): written 0x00004C2C, sensor 0x00002710\n",
     "dac 2 set: current, 4.000 mA at the minimum, 19.500 mA at the maximum; written and stored\n"},
};

// The requests after the store (0x44) in a communications log.
std::vector<std::string> afterTheStore(const std::string& log) {
    const auto store = log.rfind("TX: [Set][BB]");
    return store == std::string::npos ? std::vector<std::string>{} : setsInLog(log.substr(store + 1));
}

}  // namespace

TEST(TavrixReadBackEndToEnd, AFieldTheSensorKeptIsNamedWithBothValuesAndExitsOne) {
    TempDir dir;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SimulatedSensor sensor({"--keep", c.keep});
        const std::string log = dir.file("log.txt");
        const RunResult r = tavrix(with({"--port", sensor.path(), "--log", log}, c.args));
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        EXPECT_EQ(r.err, c.notTaken);
        EXPECT_EQ(r.out, "");
        const std::string traffic = readFile(log);
        EXPECT_EQ(countOf(traffic, "TX: [Set][BB]"), 1) << "stored once, before the read-back";
        EXPECT_TRUE(afterTheStore(traffic).empty()) << "only reads follow the store";
        EXPECT_GT(countOf(traffic.substr(traffic.rfind("TX: [Set][BB]")), "TX: [Get]"), 0) << traffic;
    }
}

TEST(TavrixReadBackEndToEnd, NoVerifyReadsNothingBackAndASensorThatTakesEveryFieldPasses) {
    TempDir dir;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        {
            SimulatedSensor keeps({"--keep", c.keep});
            const std::string log = dir.file("unverified.txt");
            const RunResult r = tavrix(with(with({"--port", keeps.path(), "--log", log}, c.args), {"--no-verify"}));
            EXPECT_EQ(r.exitCode, 0) << describe(r);
            EXPECT_EQ(r.out, c.verified);
            const std::string traffic = readFile(log);
            EXPECT_EQ(countOf(traffic.substr(traffic.rfind("TX: [Set][BB]")), "TX: [Get]"), 0) << traffic;
        }
        SimulatedSensor takes({});
        const RunResult r = tavrix(with({"--port", takes.path()}, c.args));
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(r.out, c.verified);
    }
}
