// The factory command of the real tavrix program against the real simulated
// sensor on a pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_support.h"

using namespace e2e;

// The six fields are given in a different order from the one they are written in. The log's last
// seven Sets are 0x19, 0x1A, 0x1C, 0x1B, 0x1E and 0x1D, each shown as 0xFF minus the number, then
// the store 0x44 (BB). VWindow is not given, yet it changes from 20 to 5 as part of the 0x1D word,
// written together with the charge pump stages and the filter.
TEST(TavrixFactoryEndToEnd, SetWritesTheSixFieldsInOrderAndStoresThemThenShowReadsThemBack) {
    SimulatedSensor sensor({});
    const std::string& port = sensor.path();
    TempDir dir;
    const std::string log = dir.file("set.log");

    const RunResult set = tavrix({"--port", port, "--log", log, "factory", "set", "serial-number", "4711", "cycle-time",
                                  "1F40", "Gradient", "9.0", "length", "1250.5", "offset", "-2.5",
                                  "charge-pump-stages", "3", "filter", "4"});
    ASSERT_EQ(set.exitCode, 0) << describe(set);
    // Length 1250.5 comes back as 1250.000, because only whole millimetres are stored. The
    // gradient 9.0 uS/in is a wire speed of 25400 / 9.0 = 2822.22 m/s. The old 2830.00 m/s shows
    // as 25400 / 2830 = 8.97527.
    EXPECT_EQ(set.out,
              "factory set: 6 fields written and stored in the EEPROM user space:\n"
              "  Serial Number: 4711 (was 123456)\n"
              "  Length: 1250.000 mm (was 1000.000)\n"
              "  Cycle Time: 1F40 hexadecimal (was 07D0)\n"
              "  Gradient: 9.00001 (2822.22) uS/in (m/s) (was 8.97527 (2830.00))\n"
              "  Offset: -2.500 mm (was 0.000)\n"
              "  Charge Pump Stages: 3 Stages (was 1 Stage)\n"
              "  VWindow: 5 (was 20)\n"
              "  Filter: 4 (was 0)\n");
    // Bringing online (BF), the security release (BE), then 0x19, 0x1A,
    // 0x1C, 0x1B, 0x1E, 0x1D and the store, 0x44.
    const std::vector<std::string> sets = setsInLog(readFile(log));
    // Only the tail of the log is compared, since the bring-online and release Sets come first.
    ASSERT_GE(sets.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(sets.end() - 7, sets.end()),
              (std::vector<std::string>{"E6", "E5", "E3", "E4", "E1", "E2", "BB"}));

    const RunResult show = tavrix({"--port", port, "factory", "show"});
    ASSERT_EQ(show.exitCode, 0) << describe(show);
    EXPECT_EQ(show.out,
              "Serial Number: 4711\n"
              "Length: 1250.000 mm\n"
              "Cycle Time: 1F40 hexadecimal\n"
              "Gradient: 9.00001 (2822.22) uS/in (m/s)\n"  // 282222 stored: 25400 / 2822.22
              "Offset: -2.500 mm\n"
              "Charge Pump Stages: 3 Stages\n"
              "VWindow: 5\n"
              "Filter: 4\n");

    const RunResult raw = tavrix({"--port", port, "read", "1D", "1B"});
    ASSERT_EQ(raw.exitCode, 0) << describe(raw);
    // Hardware types of the simulated sensor kept; charge pump 0x80, filter
    // 0x80, VWindow 5.
    EXPECT_EQ(raw.out, "1D:00228085\n1B:00044E6E\n");

    // --inches converts the length to millimetres before storing; 999 is 0x3E7.
    const RunResult inches = tavrix({"--port", port, "factory", "set", "--inches", "length", "39.370"});
    ASSERT_EQ(inches.exitCode, 0) << describe(inches);
    EXPECT_EQ(tavrix({"--port", port, "read", "1A"}).out, "1A:000003E7\n") << "39.370 in is 999.998 mm, truncated";
}

// The tool reads current values before it writes, here 0x1C even though only the serial number is
// being set. A refused read ends the run with exit 1, and 0x19 still reads 0x1E240 = 123456, its
// old value.
TEST(TavrixFactoryEndToEnd, ARefusedReadStopsBeforeAnyWrite) {
    SimulatedSensor sensor({"--refuse", "1C"});
    TempDir dir;
    const std::string log = dir.file("refused.log");
    const RunResult r = tavrix({"--port", sensor.path(), "--log", log, "factory", "set", "serial-number", "4711"});
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_EQ(r.err, "tavrix: Error reading field $1C (Cycle Time): refused; nothing was written\n");
    // Only the bringing online (BF) and the security release (BE).
    for (const auto& field : setsInLog(readFile(log))) EXPECT_TRUE(field == "BF" || field == "BE") << field;
    EXPECT_EQ(tavrix({"--port", sensor.path(), "read", "19"}).out, "19:0001E240\n");
}

// '2000' is not among the hexadecimal values that cycle time accepts, so it is refused with exit 2
// before the port is opened. For that reason the log file is never created.
TEST(TavrixFactoryEndToEnd, ABadEntryIsRefusedBeforeTheSensorIsTouched) {
    SimulatedSensor sensor({});
    TempDir dir;
    const std::string log = dir.file("bad.log");
    const RunResult r = tavrix({"--port", sensor.path(), "--log", log, "factory", "set", "cycle-time", "2000"});
    EXPECT_EQ(r.exitCode, 2) << describe(r);
    EXPECT_TRUE(contains(r.err, "Cycle Time is hexadecimal and one of 07D0 (2000)")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(log)) << "the port was never opened";
}

// 0.9 uS/in gives 25400 / 0.9 = 28222.22 m/s, outside the stated range. The question is refused
// when there is no terminal, declined on a terminal, and accepted with --yes. 0x1B starts at
// 0x45178 = 283000, which is 2830.00 m/s in 0.01 m/s units.
TEST(TavrixFactoryEndToEnd, AGradientNoRealSensorHasIsAskedAboutBeforeTheSensorIsTouched) {
    SimulatedSensor sensor({});
    TempDir dir;
    const std::string question =
        "The gradient '0.9' is taken as 0.90000 uS/in, a wire speed of 28222.22 m/s, far outside that of any real "
        "sensor (2673.68 to 2988.24 m/s, 8.49999 to 9.50001 uS/in). Write it all the same?";
    const std::vector<std::string> set = {"--port", sensor.path(), "factory", "set", "gradient", "0.9"};
    {
        SCOPED_TRACE("no terminal, no --yes");
        const std::string log = dir.file("unasked.log");
        const RunResult r = tavrix(with(set, {"--log", log}));
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_EQ(r.err, "tavrix: " + question + " Answer on a terminal or give --yes; nothing was written.\n");
        EXPECT_EQ(readFile(log), "") << "the sensor was touched";
    }
    {
        SCOPED_TRACE("answered No on the terminal");
        // Runs the tool directly with 'n' answered to its [y/N] prompt on standard error. The run
        // must exit 2 and leave 0x1B unchanged.
        const RunResult r = runProgram(TAVRIX_TOOL, set, {}, 60000, {}, "n\n");
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_TRUE(contains(r.err, question + " [y/N] ")) << r.err;
        EXPECT_EQ(tavrix({"--port", sensor.path(), "read", "1B"}).out, "1B:00045178\n") << "left as it was";
    }
    {
        SCOPED_TRACE("answered beforehand");
        const RunResult r = tavrix(with(set, {"--yes"}));
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_TRUE(contains(r.out, "  Gradient: 0.90000 (28222.22) uS/in (m/s) (was ")) << r.out;
        EXPECT_EQ(tavrix({"--port", sensor.path(), "read", "1B"}).out, "1B:002B104E\n") << "2822222: the wire speed in 0.01 m/s";
    }
}
