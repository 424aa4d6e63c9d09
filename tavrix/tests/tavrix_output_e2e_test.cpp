// "tavrix output": the real program against the real simulated sensor on a
// pseudo-terminal. What "set" writes, "show" reads back.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e_support.h"

namespace {

using namespace e2e;
using Args = std::vector<std::string>;

// The store of the user parameters (Set of 0x44) as the log shows it: every
// byte after the first inverted.
constexpr const char* kSaveLine = "TX: [Set][BB][FF][FF][FF][FF][TERM]";
// The bring-online request as the log shows it; parameterSets takes every occurrence of it off the
// count of Sets.
constexpr const char* kProgrammingRequestLine = "TX: [Set][BF][AF][AD][B0][B8][TERM]";

// `entries` with the values of `changes` (OPTION VALUE pairs) in place of
// their own: an option given twice is refused, not taken at its last value.
Args changed(Args entries, const Args& changes) {
    // Walks `changes` two at a time; an odd last entry without a value is skipped, since i + 1
    // must stay below the size.
    for (std::size_t i = 0; i + 1 < changes.size(); i += 2) {
        // Only the first occurrence of the option in `entries` is looked at, so its value is the
        // one replaced: changed(entries, {"--span", "70"}) turns the pair "--span" "500" into
        // "--span" "70" and leaves the other pairs where they were.
        const auto at = std::find(entries.begin(), entries.end(), changes[i]);
        // An option that is absent, or that stands last with no value after it, is appended as a
        // new pair at the end instead.
        if (at == entries.end() || at + 1 == entries.end())
            entries.insert(entries.end(), {changes[i], changes[i + 1]});
        else
            *(at + 1) = changes[i + 1];
    }
    // `entries` is taken by value, so the caller's list is unchanged and each case can derive its
    // own variant from one base list.
    return entries;
}

// Sets in a communications log besides the bring-online requests.
int parameterSets(const std::string& log) { return countOf(log, "TX: [Set]") - countOf(log, kProgrammingRequestLine); }

}  // namespace

// One sensor serves both blocks: output 1 is set and checked first, then output 2, each against
// what the simulator holds after the earlier writes.
TEST(TavrixOutputEndToEnd, WhatSetWritesShowReadsBack) {
    SimulatedSensor sensor({});
    const Args port = {"--port", sensor.path()};
    {
        SCOPED_TRACE("position on the 4-20 mA output 1");
        const RunResult set = tavrix(with(port, {"output", "1", "set", "--function", "position", "--magnet", "1",
                                                 "--null", "100", "--span", "600", "--out-null", "4", "--out-span", "20",
                                                 "--err-low", "4", "--err-high", "20", "--err-other", "4", "--yes"}));
        // ASSERT ends the test here, since after a failed set every read below would compare
        // against the simulator's starting values.
        ASSERT_EQ(set.exitCode, 0) << describe(set);
        const RunResult show = tavrix(with(port, {"output", "1", "show"}));
        ASSERT_EQ(show.exitCode, 0) << describe(show);
        // The whole show text is compared, so a change to any label, unit or number of decimals in
        // the show command breaks this check.
        EXPECT_EQ(show.out,
                  "Function: Position\n"
                  "Magnet: Magnet 1\n"
                  "Output at Null (Setpoint 1): 4.000 mA\n"
                  "Null (Sepoint 1): 100.000 mm\n"
                  "Output at Span (Setpoint 2): 20.000 mA\n"
                  "Span (Setpoint 2): 600.000 mm\n"
                  "Output When Exceeding Span (Setpoint 2) Position: 20.000 mA\n"
                  "Output When Less Than Null (Setpoint 1) Position: 4.000 mA\n"
                  "Other Error: 4.000 mA\n");
        // 2^32 / 500000 um = 8589.9 gives 8589 (0x218D); 20 mA is 65536 of the 16000 uA range.
        // The error output high read, 0xFFFF, shows as 20.000 mA: --err-high 20
        // is no change, and the value read stays.
        const RunResult fields = tavrix(with(port, {"read", "0A", "01", "02", "03", "04", "05", "08", "09", "0B"}));
        // Null 100 mm and span 600 mm are stored in micrometres: 100000 is 0x186A0 and 600000 is
        // 0x927C0.
        EXPECT_EQ(fields.out,
                  "0A:00010101\n01:000186A0\n02:000927C0\n03:0000218D\n04:00000000\n05:00010000\n"
                  "08:00000000\n09:0000FFFF\n0B:00000000\n");
    }
    {
        SCOPED_TRACE("velocity with direction in inches on the 4-20 mA output 2");
        // --inches stands before the subcommand here and after it in the show below; both places
        // are accepted.
        const RunResult set = tavrix(with(port, {"--inches", "output", "2", "set", "--function", "velocity", "--magnet", "2",
                                                 "--null", "0", "--span", "100", "--out-null", "4", "--out-span", "20",
                                                 "--err-low", "12", "--err-high", "12", "--err-other", "4", "--yes"}));
        ASSERT_EQ(set.exitCode, 0) << describe(set);
        // The set reports on standard error how it took the null entry for this function; the show
        // below confirms -100 in/s towards the head and 100 in/s towards the tip.
        EXPECT_TRUE(contains(set.err, "--null '0' is taken as -100.000")) << set.err;
        const RunResult show = tavrix(with(port, {"output", "2", "show", "--inches"}));
        EXPECT_TRUE(contains(show.out, "Function: Velocity With Direction\n")) << show.out;
        EXPECT_TRUE(contains(show.out, "Maximum Velocity Towards Head: -100.000 in/s\n")) << show.out;
        EXPECT_TRUE(contains(show.out, "Maximum Velocity Towards Tip: 100.000 in/s\n")) << show.out;
        EXPECT_TRUE(contains(show.out, "Output At Maximum Velocity Towards Tip: 20.000 mA\n")) << show.out;
        // 100 in/s = 2540 mm/s, stored in 0.1 mm/s.
        EXPECT_EQ(tavrix(with(port, {"read", "0D", "0E"})).out, "0D:FFFF9CC8\n0E:00006338\n");
    }
}

// Each case must end with exit 2, its own message and a statement that nothing was written, and
// its log must hold no Set but the security release.
TEST(TavrixOutputEndToEnd, RefusalsAndUnansweredQuestionsWriteNothing) {
    SimulatedSensor sensor({});
    TempDir dir;
    const Args port = {"--port", sensor.path()};
    // A base entry list for output 2; each case alters it with changed() or runs it without --yes,
    // so each case rests on one alteration.
    const Args entries = {"--function", "position", "--magnet", "2", "--null", "50", "--span", "500", "--out-null",
                          "4", "--out-span", "20", "--err-low", "4", "--err-high", "20", "--err-other", "12"};
    const struct {
        const char* name;
        Args args;
        const char* message;
    } cases[] = {
        {"the question without a terminal", with({"output", "2", "set"}, entries),
         "The output entered for the Other Error parameter (12.000 mA) is within the specified measuring range of "
         "4.000 mA to 20.000 mA. Are you sure this is the configuration you intended?"},
        {"magnet 2 for output 1 without a terminal",
         with({"output", "1", "set"}, changed(entries, {"--out-span", "19", "--err-other", "20"})),
         "Magnet 2 is selected as the source for output 1. Are you sure this is the configuration you intended to "
         "select?"},
        {"an output outside the calibrated range", with(with({"output", "1", "set"}, changed(entries, {"--out-null", "0"})), {"--yes"}),
         "All output values must be between 4.000 mA and 20.000 mA."},
        {"a check of the view", with({"output", "2", "set"}, changed(entries, {"--span", "70"})),
         "The minimum difference between the null and span positions must be 25.0 mm."},
        {"a span beyond the measuring length without a terminal",
         with({"output", "2", "set"}, changed(entries, {"--out-null", "5", "--err-other", "4", "--span", "1200"})),
         "tavrix: The span setpoint 1200.000 mm lies outside the sensor's measuring length (0.000 to 1000.000 mm). "
         "Write it all the same? Answer on a terminal or give --yes; nothing was written.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same log path serves every case, so the count of 1 below needs each run to start the
        // log afresh rather than add to the previous case's traffic.
        const std::string log = dir.file("log.txt");
        const RunResult r = tavrix(with(with(port, {"--log", log}), c.args));
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        // The messages differ in capitalisation, so either form of the closing statement is
        // accepted.
        EXPECT_TRUE(contains(r.err, "nothing was written") || contains(r.err, "Nothing was written")) << r.err;
        // One Set besides the bring-online requests: the release goes out, and no field write or
        // store follows it.
        EXPECT_EQ(parameterSets(readFile(log)), 1) << "only the security release";
    }
}

// The refused Set of 0x0E ends the run with exit 1, and no store line may appear after the fields
// written before it.
TEST(TavrixOutputEndToEnd, AFailedWriteStopsThereWithoutTheStore) {
    TempDir dir;
    // Output 2 not fitted: output 1 also writes 0x0D and 0x0E.
    const std::string fields = dir.write("fields.txt", "1D:00124014\n");
    // --fields preloads the simulator with the 0x1D value of this case, and --refuse makes it
    // reject the Set of 0x0E.
    SimulatedSensor sensor({"--fields", fields, "--refuse", "0E"});
    const std::string log = dir.file("log.txt");
    const RunResult r = tavrix({"--port", sensor.path(), "--log", log, "output", "1", "set", "--function", "position",
                                "--magnet", "1", "--null", "0", "--span", "100", "--out-null", "4", "--out-span", "20",
                                "--err-low", "4", "--err-high", "20", "--err-other", "4", "--yes"});
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_TRUE(contains(r.err, "writing field 0x0E (End Pos - Chan 2) failed")) << r.err;
    EXPECT_FALSE(contains(readFile(log), kSaveLine)) << readFile(log);
    // The refused Set of 0x0E went out and is counted: 1 release plus 9 output-1 fields plus 0x0D
    // and 0x0E makes 12.
    EXPECT_EQ(parameterSets(readFile(log)), 1 + 11) << "the release, nine fields of output 1, 0x0D, 0x0E";
}

// Setpoints outside the 0 to 1000 mm measuring length each raise a question; a yes to both, or
// --yes, lets the write through.
TEST(TavrixOutputEndToEnd, ASetpointBeyondTheMeasuringLengthIsWrittenOnceAnsweredYes) {
    TempDir dir;
    // A sensor with two 0-10 V outputs.
    const std::string voltage = dir.write("fields.txt", "1D:00334014\n06:00000000\n07:00002710\n12:00000000\n13:00002710\n");
    SimulatedSensor sensor({"--fields", voltage});
    // No --yes here: the first block answers on a terminal, the second adds --yes.
    const Args set = {"--port", sensor.path(), "output", "2", "set", "--function", "position", "--magnet", "2",
                      "--null", "-10", "--span", "1200", "--out-null", "1", "--out-span", "10", "--err-low", "0",
                      "--err-high", "10", "--err-other", "0"};
    const std::string nullQuestion =
        "The null setpoint -10.000 mm lies outside the sensor's measuring length (0.000 to 1000.000 mm). Write it all "
        "the same? [y/N] ";
    const std::string spanQuestion =
        "The span setpoint 1200.000 mm lies outside the sensor's measuring length (0.000 to 1000.000 mm). Write it all "
        "the same? [y/N] ";
    {
        SCOPED_TRACE("the second question answered No");
        // Answers y to the null question and n to the span question; both questions are printed
        // before the refusal, in that order, as the joined check below requires.
        const RunResult r = runProgram(TAVRIX_TOOL, set, {}, 60000, {}, "y\nn\n");
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_TRUE(contains(r.err, nullQuestion + spanQuestion + "tavrix: not confirmed; nothing was written\n"))
            << r.err;
        // 0x0D and 0x0E still hold 0 and 1000000 um (0xF4240), so the yes to the first question
        // wrote nothing on its own.
        EXPECT_EQ(tavrix({"--port", sensor.path(), "read", "0D", "0E"}).out, "0D:00000000\n0E:000F4240\n");
    }
    {
        SCOPED_TRACE("both answered beforehand");
        // With --yes no question is printed, and all 9 output-2 fields are written and stored in
        // one run.
        const RunResult r = tavrix(with(set, {"--yes"}));
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(r.out, "output 2 set: 9 fields written and stored\n");
        // -10 mm and 1200 mm in micrometres.
        EXPECT_EQ(tavrix({"--port", sensor.path(), "read", "0D", "0E"}).out, "0D:FFFFD8F0\n0E:00124F80\n");
    }
}
