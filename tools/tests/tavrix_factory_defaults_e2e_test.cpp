// factory-reset and factory-store of the real tavrix program against the
// real simulated sensor on a pseudo-terminal.
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

using namespace e2e;
using Args = std::vector<std::string>;

// Returns head followed by tail, leaving the caller's arguments untouched.
Args with(Args head, const Args& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The Sets of a log after bringing online (BF) and the security release (BE).
std::vector<std::string> commandSets(const std::string& log) {
    // Only the Sets of the command itself remain, whatever bringing the sensor online and
    // releasing it sent.
    std::vector<std::string> sets = setsInLog(log);
    std::erase_if(sets, [](const std::string& field) { return field == "BF" || field == "BE"; });
    return sets;
}

// Field 19 is set to 4711 and stored as the factory default with the right code. It is then
// changed, wrong codes are refused, and factory-reset brings 4711 back.
TEST(TavrixFactoryDefaultsEndToEnd, StoreTakesOnlyTheRightCodeAndResetBringsTheStoredSetBack) {
    // Both commands are answered 600 ms late: later than the usual reply
    // time, well within the factory commands' own.
    SimulatedSensor sensor({"--delay", "600", "--delay-fields", "42,43"});
    TempDir dir;
    const Args port = {"--port", sensor.path()};
    ASSERT_EQ(tavrix(with(port, {"write", "19", "4711"})).exitCode, 0);

    const std::string storeLog = dir.file("store.log");
    const RunResult stored = tavrix(with(port, {"--log", storeLog, "factory-store", "--code", "QuietLake", "--yes"}));
    ASSERT_EQ(stored.exitCode, 0) << describe(stored);
    // A store sends exactly one Set of its own.
    EXPECT_EQ(commandSets(readFile(storeLog)), std::vector<std::string>{"BD"});
    EXPECT_TRUE(contains(readFile(storeLog), "TX: [Set][BD][A5][BA][A8][AE][TERM]")) << "0x42 with 5A455751";

    ASSERT_EQ(tavrix(with(port, {"write", "19", "999"})).exitCode, 0);
    // Wrong codes include a near match with a trailing space and a shortened one. Each is refused
    // with exit code 2 before the sensor is touched, so the log stays empty.
    for (const char* wrong : {"HOLDSTEAD", "QUIETLAKE ", "QUIET"}) {
        SCOPED_TRACE(wrong);
        const std::string log = dir.file("wrong.log");
        const RunResult r = tavrix(with(port, {"--log", log, "factory-store", "--code", wrong, "--yes"}));
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_EQ(r.err, "tavrix: The password is not correct! Nothing was written.\n");
        EXPECT_EQ(readFile(log), "") << "the sensor was touched";
    }

    const std::string resetLog = dir.file("reset.log");
    const RunResult reset = tavrix(with(port, {"--log", resetLog, "factory-reset", "--yes"}));
    ASSERT_EQ(reset.exitCode, 0) << describe(reset);
    EXPECT_TRUE(contains(readFile(resetLog), "TX: [Set][BC][FF][FF][FF][FF][TERM]")) << "0 to 0x43";
    // 4711 is 0x1267, the value stored before field 19 was changed to 999.
    EXPECT_EQ(tavrix(with(port, {"read", "19"})).out, "19:00001267\n") << "4711, as stored with the right code";
}

// Without a terminal and without --yes, each command prints its question and exits with code 2.
TEST(TavrixFactoryDefaultsEndToEnd, WithoutATerminalAndWithoutYesTheQuestionIsToldAndNothingIsWritten) {
    SimulatedSensor sensor({});
    TempDir dir;
    const struct {
        Args args;
        const char* question;
    } cases[] = {
        {{"factory-reset"},
         "Reloading the factory default parameters will overwrite all parameters in the sensor with the parameters "
         "set at the time of manufacture. Are you sure you wish to continue?"},
        {{"factory-store", "--code", "QUIETLAKE"},
         "Are you sure you wish to set the parameters that a currently in the sensor as the factory defaults?"},
        {{"factory-store", "--code", "wrong"},
         "Are you sure you wish to set the parameters that a currently in the sensor as the factory defaults?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const std::string log = dir.file("log.txt");
        const RunResult r = tavrix(with({"--port", sensor.path(), "--log", log}, c.args));
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_EQ(r.err, std::string("tavrix: ") + c.question + " Answer on a terminal or give --yes; nothing was written.\n");
        // An empty log shows that the sensor was never reached.
        EXPECT_EQ(readFile(log), "") << "the sensor was touched";
    }
}

}  // namespace
