// factory-reset, factory-store and dac of the real tavrix program against the
// real simulated sensor on a pseudo-terminal.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e_support.h"

namespace {

using namespace e2e;
using Args = std::vector<std::string>;

// The Sets of a log after bringing online (BF) and the security release (BE).
std::vector<std::string> commandSets(const std::string& log) {
    std::vector<std::string> sets = setsInLog(log);
    // Dropping the bring-online and security-release Sets leaves only the Sets the command itself
    // sent, in log order. An empty result then means nothing was written to the sensor.
    std::erase_if(sets, [](const std::string& field) { return field == "BF" || field == "BE"; });
    return sets;
}

// The store is checked with the right code, with three codes that must be refused, and then with a
// reset. Field 0x19 is set to 4711 before the store and to 999 after it. A read of 4711 after the
// reset therefore shows that the reset reloaded what the store saved, not the last write.
TEST(TavrixFactoryDefaultsEndToEnd, StoreTakesOnlyTheRightCodeAndResetBringsTheStoredSetBack) {
    // Both commands are answered 600 ms late: later than the usual reply
    // time, well within the factory commands' own.
    SimulatedSensor sensor({"--delay", "600", "--delay-fields", "42,43"});
    TempDir dir;
    const Args port = {"--port", sensor.path()};
    // 4711 is 0x1267 in hexadecimal, the value the read at the end expects.
    ASSERT_EQ(tavrix(with(port, {"write", "19", "4711"})).exitCode, 0);

    const std::string storeLog = dir.file("store.log");
    const RunResult stored = tavrix(with(port, {"--log", storeLog, "factory-store", "--code", "QuietLake", "--yes"}));
    ASSERT_EQ(stored.exitCode, 0) << describe(stored);
    // The log shows the Set byte as 0xFF minus the field number, and the data bytes inverted as
    // well. Here 0xFF - 0x42 = 0xBD. On the reset, 0 becomes [FF][FF][FF][FF] under 0xFF - 0x43 =
    // 0xBC.
    EXPECT_EQ(commandSets(readFile(storeLog)), std::vector<std::string>{"BD"});
    EXPECT_TRUE(contains(readFile(storeLog), "TX: [Set][BD][A5][BA][A8][AE][TERM]")) << "0x42 with 5A455751";

    ASSERT_EQ(tavrix(with(port, {"write", "19", "999"})).exitCode, 0);
    // A different word, the right code with a trailing space, and a prefix of it must each be
    // refused with exit code 2 before any byte reaches the sensor.
    for (const char* wrong : {"HOLDSTEAD", "QUIETLAKE ", "QUIET"}) {
        SCOPED_TRACE(wrong);
        const std::string log = dir.file("wrong.log");
        const RunResult r = tavrix(with(port, {"--log", log, "factory-store", "--code", wrong, "--yes"}));
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_EQ(r.err, "tavrix: The password is not correct! Nothing was written.\n");
        EXPECT_EQ(readFile(log), "") << "the sensor was touched";
    }

    const std::string resetLog = dir.file("reset.log");
    // The reset runs after 0x19 was overwritten with 999, so only a reload of the stored set can
    // bring 4711 back.
    const RunResult reset = tavrix(with(port, {"--log", resetLog, "factory-reset", "--yes"}));
    ASSERT_EQ(reset.exitCode, 0) << describe(reset);
    EXPECT_TRUE(contains(readFile(resetLog), "TX: [Set][BC][FF][FF][FF][FF][TERM]")) << "0 to 0x43";
    EXPECT_EQ(tavrix(with(port, {"read", "19"})).out, "19:00001267\n") << "4711, as stored with the right code";
}

// Every command that overwrites stored parameters asks first. With no terminal and no --yes, the
// tool prints the question with a hint, exits with 2 and leaves the log empty. The wrong code is
// listed to show that the question comes before the code is judged.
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
        {{"dac", "2", "manual-setup"},
         "Setting up a manual DAC calibration will overwrite parameters programmed at the factory and will revert the "
         "sensor to default parameters. Are you sure you wish to proceed?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const std::string log = dir.file("log.txt");
        // The log file name is reused for each case; each run must leave it empty.
        const RunResult r = tavrix(with({"--port", sensor.path(), "--log", log}, c.args));
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_EQ(r.err, std::string("tavrix: ") + c.question + " Answer on a terminal or give --yes; nothing was written.\n");
        EXPECT_EQ(readFile(log), "") << "the sensor was touched";
    }
}

// dac 1 max sends only the Set for 0x48 (0xFF - 0x48 = 0xB7), with the value's bytes inverted.
// manual-setup writes four fields and then stores them.
TEST(TavrixDacEndToEnd, MaxDrivesTheDacAndManualSetupWritesTheNeutralOutputThenStores) {
    SimulatedSensor sensor({});
    TempDir dir;
    const Args port = {"--port", sensor.path()};

    const std::string maxLog = dir.file("max.log");
    const RunResult max = tavrix(with(port, {"--log", maxLog, "dac", "1", "max"}));
    ASSERT_EQ(max.exitCode, 0) << describe(max);
    EXPECT_EQ(max.out, "dac 1: at its highest count\n");
    // No store follows max, unlike manual-setup below.
    EXPECT_EQ(commandSets(readFile(maxLog)), std::vector<std::string>{"B7"}) << "0x48 only, no store";
    EXPECT_TRUE(contains(readFile(maxLog), "TX: [Set][B7][FF][FE][00][00][TERM]")) << "0x0001FFFF to 0x48";

    const std::string manualLog = dir.file("manual.log");
    const RunResult manual = tavrix(with(port, {"--log", manualLog, "dac", "2", "manual-setup", "--yes"}));
    ASSERT_EQ(manual.exitCode, 0) << describe(manual);
    // 0x14, 0x15, 0x10, 0x11, then the store, 0x44.
    EXPECT_EQ(commandSets(readFile(manualLog)), (std::vector<std::string>{"EB", "EA", "EF", "EE", "BB"}));
    // After the setup, 0x15 holds 0xFFFF and 0x14, 0x10 and 0x11 hold 0.
    EXPECT_EQ(tavrix(with(port, {"read", "14", "15", "10", "11"})).out,
              "14:00000000\n15:0000FFFF\n10:00000000\n11:00000000\n");
}

// The simulated sensor refuses field 0x10, the third write. The log ends with its Set (EF), so
// neither 0x11 (EE) nor the store (BB) was sent, and the run exits with 1.
TEST(TavrixDacEndToEnd, AFailedManualSetupWriteStopsThereWithoutTheStore) {
    SimulatedSensor sensor({"--refuse", "10"});
    TempDir dir;
    const std::string log = dir.file("log.txt");
    const RunResult r = tavrix({"--port", sensor.path(), "--log", log, "dac", "2", "manual-setup", "--yes"});
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_TRUE(r.err.starts_with("tavrix: writing field 0x10 (")) << r.err;
    EXPECT_TRUE(contains(r.err, "failed: refused\n")) << r.err;
    EXPECT_EQ(commandSets(readFile(log)), (std::vector<std::string>{"EB", "EA", "EF"}));
}

// The two ways a store can fail are told apart. A refusal means not stored; a reply that never
// comes, from a 2500 ms delay on 0x44, leaves the outcome unknown. Both exit with 1 and print
// nothing on standard output.
TEST(TavrixDacEndToEnd, AFailedStoreIsNotStoredOnlyWhenRefusedAndNeverNoWriteToTheStore) {
    const struct {
        const char* name;
        Args faults;
        const char* err;
    } cases[] = {
        {"refused", {"--refuse", "44"},
         "tavrix: writing field 0x44 (Save EEPROM to User Space) failed: refused\n"
         "tavrix: dac 2 manual-setup failed: the fields were written, but the sensor refused to store them in the "
         "EEPROM user space\n"},
        {"answered too late", {"--delay", "2500", "--delay-fields", "44"},
         "tavrix: writing field 0x44 (Save EEPROM to User Space) failed: no response\n"
         "tavrix: dac 2 manual-setup failed: the fields were written, but their store in the EEPROM user space was "
         "not confirmed: they may or may not be stored\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sensor for each case, since each carries its own fault options.
        SimulatedSensor sensor(c.faults);
        const RunResult r = tavrix({"--port", sensor.path(), "dac", "2", "manual-setup", "--yes"});
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST(TavrixDacEndToEnd, SetKeepsTheOtherDacAndOffersDacTwoOnlyInactiveOrDacOnesType) {
    SimulatedSensor sensor({});
    TempDir dir;
    const Args port = {"--port", sensor.path()};
    // No sensor is built with a unipolar voltage output 2 beside a current
    // output 1: DAC 2's list offers no item for it.
    SimulatedSensor mixed({"--fields", dir.write("mixed.txt", "1D:00324014\n")});
    // Both refusals exit 2 with no Set in the log. The mixed sensor's 0x1D word names a DAC 2 type
    // that DAC 2's list has no item for, so even a DAC 1 set is refused until that type is given.
    // On the plain sensor, DAC 2 may only be inactive or of DAC 1's type.
    const struct {
        const char* name;
        const SimulatedSensor* sensor;
        Args args;
        const char* refusal;
    } refused[] = {
        {"DAC 2's type from the sensor is none its list offers", &mixed,
         {"dac", "1", "set", "--type", "bipolar", "--at-min", "-10", "--at-max", "10"},
         "tavrix: An entry is required in all fields on the dialog! The DAC 2 hardware type is missing: the sensor's "
         "hardware configuration 0x00324014 names none that its list offers (give it with 'tavrix dac 2 set --type'). "
         "Nothing was written.\n"},
        {"DAC 2 of another type than DAC 1", &sensor,
         {"dac", "2", "set", "--type", "voltage", "--at-min", "0", "--at-max", "10"},
         "tavrix: DAC 2 is inactive or of DAC 1's type, so its list offers inactive or current, not voltage. Nothing "
         "was written.\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string log = dir.file("refused.log");
        const RunResult r = tavrix(with({"--port", c.sensor->path(), "--log", log}, c.args));
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_EQ(r.err, c.refusal);
        EXPECT_TRUE(commandSets(readFile(log)).empty());
    }

    // DAC 2 is set first as a 4 to 20 current output. 0x12 and 0x13 then hold 4000 and 20000
    // (0xFA0 and 0x4E20), which the DAC 1 set below must leave alone.
    const RunResult dac2 = tavrix(with(port, {"dac", "2", "set", "--type", "current", "--at-min", "4", "--at-max", "20"}));
    ASSERT_EQ(dac2.exitCode, 0) << describe(dac2);
    // Setting DAC 1 to bipolar pulls DAC 2 along, and the tool says so on standard error. -10.0005
    // V is -10000.5 mV, truncated to -10000 = 0xFFFFD8F0; 9.9999 V becomes 9999 = 0x270F.
    const RunResult dac1 =
        tavrix(with(port, {"dac", "1", "set", "--type", "bipolar", "--at-min", "-10.0005", "--at-max", "9.9999"}));
    ASSERT_EQ(dac1.exitCode, 0) << describe(dac1);
    EXPECT_EQ(dac1.err, "tavrix: DAC 2 follows DAC 1's type: bipolar\n");
    EXPECT_EQ(dac1.out, "dac 1 set: bipolar, -10.000 volts at the minimum, 9.999 volts at the maximum; written and stored\n");
    // Both types bipolar (4 and 0x40), the rest of the word kept; points in
    // mV truncated toward zero; DAC 2's points as the first set wrote them.
    EXPECT_EQ(tavrix(with(port, {"read", "1D", "06", "07", "12", "13"})).out,
              "1D:00444014\n06:FFFFD8F0\n07:0000270F\n12:00000FA0\n13:00004E20\n");
}

// The manual's DAC example, its lines as the tool's manual has them, runs on the
// simulated sensor as it starts: its port is put in place of COM1.
TEST(TavrixDacEndToEnd, TheManualsDacExampleRunsOnTheSimulatedSensor) {
    // Only lines that start with this exact invocation are taken. The rest of each line is split
    // at spaces, and a '#' word ends the command, so the line's trailing remark is dropped.
    const std::string prefix = "build/default/bin/tavrix --port COM1 dac ";
    std::vector<Args> commands;
    std::istringstream manual(readFile(TAVRIX_MANUAL));
    for (std::string line; std::getline(manual, line);) {
        if (!line.starts_with(prefix)) continue;
        std::istringstream words(line.substr(prefix.size()));
        Args args = {"dac"};
        for (std::string word; words >> word && word != "#";) args.push_back(word);
        commands.push_back(args);
    }
    // Exactly three commands must be found, so a change to the example that this parsing misses
    // fails here instead of running nothing.
    ASSERT_EQ(commands.size(), 3u) << "the example: dac 1 max, dac 1 set, dac 2 manual-setup";

    // All three commands run on this one sensor, so later commands see what earlier ones wrote.
    // The final read expects 0x06 and 0x07 to be 3996 and 20012 (0xF9C and 0x4E2C).
    SimulatedSensor sensor({});
    for (const Args& command : commands) {
        const RunResult r = tavrix(with({"--port", sensor.path()}, command));
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        // None of the example's commands may print anything on standard error.
        EXPECT_EQ(r.err, "") << describe(r);
    }
    // DAC 1 a current output with the points typed (uA), DAC 2 still a
    // current output; output 2 set up for a manual calibration: error
    // outputs at the ends of the DAC range, offset and gain 0.
    EXPECT_EQ(tavrix({"--port", sensor.path(), "read", "1D", "06", "07", "14", "15", "10", "11"}).out,
              "1D:00224014\n06:00000F9C\n07:00004E2C\n14:00000000\n15:0000FFFF\n10:00000000\n11:00000000\n");
}

}  // namespace
