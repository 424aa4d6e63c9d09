// The factory command of the real tavrix program against the real simulated
// sensor on a pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_support.h"

using namespace e2e;

// Runs the tavrix program end to end against a simulated sensor on a pseudo-terminal and checks
// the factory set and show commands through exit codes, standard output and error, the
// communications log and raw field reads. Each test starts its own sensor. The first test compares
// the order of the Set requests in the log and reads back what was stored. The others check that a
// refused read stops before any write, and that a bad entry fails before the port is opened.
TEST(TavrixFactoryEndToEnd, SetWritesTheSixFieldsInOrderAndStoresThemThenShowReadsThemBack) {
    SimulatedSensor sensor({});
    const std::string& port = sensor.path();
    TempDir dir;
    const std::string log = dir.file("set.log");

    const RunResult set = tavrix({"--port", port, "--log", log, "factory", "set", "serial-number", "4711", "cycle-time",
                                  "1F40", "Gradient", "9.0", "length", "1250.5", "offset", "-2.5",
                                  "charge-pump-stages", "3", "filter", "4"});
    ASSERT_EQ(set.exitCode, 0) << describe(set);
    // Bringing online (BF), the security release (BE), then 0x19, 0x1A,
    // 0x1C, 0x1B, 0x1E, 0x1D and the store, 0x44.
    const std::vector<std::string> sets = setsInLog(readFile(log));
    // The comparison below slices off the last seven Sets, so fewer would make sets.end() - 7
    // invalid; any earlier requests in the log are ignored.
    ASSERT_GE(sets.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(sets.end() - 7, sets.end()),
              (std::vector<std::string>{"E6", "E5", "E3", "E4", "E1", "E2", "BB"}));

    const RunResult show = tavrix({"--port", port, "factory", "show"});
    ASSERT_EQ(show.exitCode, 0) << describe(show);
    // Length 1250.5 shows as 1250.000 because the length is kept in whole millimetres, as the
    // 0x3E7 read at the end also shows. VWindow 5 was never set and comes from the simulated
    // sensor.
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
    EXPECT_EQ(raw.out, "1D:00328085\n1B:00044E6E\n");

    const RunResult inches = tavrix({"--port", port, "factory", "set", "--inches", "length", "39.370"});
    ASSERT_EQ(inches.exitCode, 0) << describe(inches);
    // 39.370 in times 25.4 is 999.998 mm, which becomes 999 (0x3E7).
    EXPECT_EQ(tavrix({"--port", port, "read", "1A"}).out, "1A:000003E7\n") << "39.370 in is 999.998 mm, truncated";
}

TEST(TavrixFactoryEndToEnd, ARefusedReadStopsBeforeAnyWrite) {
    // The sensor refuses reads of field 0x1C, so the read of the current values fails partway
    // through.
    SimulatedSensor sensor({"--refuse", "1C"});
    TempDir dir;
    const std::string log = dir.file("refused.log");
    const RunResult r = tavrix({"--port", sensor.path(), "--log", log, "factory", "set", "serial-number", "4711"});
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_EQ(r.err, "tavrix: Error reading field $1C (Cycle Time): refused; nothing was written\n");
    // Only the bringing online (BF) and the security release (BE).
    for (const auto& field : setsInLog(readFile(log))) EXPECT_TRUE(field == "BF" || field == "BE") << field;
    // The serial number is still the sensor's own 0x1E240 (123456), not 4711, so no write reached
    // the sensor.
    EXPECT_EQ(tavrix({"--port", sensor.path(), "read", "19"}).out, "19:0001E240\n");
}

TEST(TavrixFactoryEndToEnd, ABadEntryIsRefusedBeforeTheSensorIsTouched) {
    SimulatedSensor sensor({});
    TempDir dir;
    const std::string log = dir.file("bad.log");
    // 2000 is taken as hexadecimal and is not an allowed value. Exit code 2 marks a bad entry,
    // while 1 marks a failure at the sensor.
    const RunResult r = tavrix({"--port", sensor.path(), "--log", log, "factory", "set", "cycle-time", "2000"});
    EXPECT_EQ(r.exitCode, 2) << describe(r);
    EXPECT_TRUE(contains(r.err, "Cycle Time is hexadecimal and one of 07D0 (2000)")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(log)) << "the port was never opened";
}
