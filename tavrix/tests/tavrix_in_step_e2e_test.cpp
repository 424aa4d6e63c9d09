// The tool against a sensor that sends a reply twice, at once or late, at
// 4800-baud timing: a command either prints what the sensor holds, or fails.
// It never prints another field's value.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "e2e_support.h"

namespace {

using namespace e2e;
using Args = std::vector<std::string>;

const Args kReadFields = {"read", "1A", "19", "1E", "1B", "1C"};

// What the command prints against the same sensor without the fault.
RunResult faultless(const Args& command) {
    SimulatedSensor sensor({"--line-timing"});
    return tavrix(with({"--port", sensor.path()}, command));
}

// The repeat faults of the table: at once, 150 ms and 300 ms late.
std::vector<Args> repeatFaults(const std::string& field) {
    return {{"--repeat", field}, {"--repeat", field, "--repeat-after", "150"}, {"--repeat", field, "--repeat-after", "300"}};
}

// Exit 0 with what the faultless sensor gives, or a failure (out of step, or
// a reply that did not come in time because the repeat held the line) that
// printed nothing the faultless sensor would not have printed.
void expectTruthOrFailure(const RunResult& run, const RunResult& truth, const std::string& name) {
    if (run.exitCode == 0) {
        EXPECT_EQ(run.out, truth.out) << name << ": exit 0 with other values\n" << describe(run);
        return;
    }
    EXPECT_EQ(run.exitCode, 1) << name << "\n" << describe(run);
    std::istringstream printed(run.out);
    for (std::string line; std::getline(printed, line);)
        EXPECT_TRUE(contains(truth.out, line + "\n")) << name << ": printed a value the sensor does not hold\n" << describe(run);
}

}  // namespace

TEST(TavrixInStepEndToEnd, ReadAndInfoNeverPrintAShiftedValue) {
    for (const Args& command : {kReadFields, Args{"info"}, Args{"factory", "show"}}) {
        const RunResult truth = faultless(command);
        ASSERT_EQ(truth.exitCode, 0) << describe(truth);
        // Each of the three commands reads 1A (Measuring Length) among others.
        for (const Args& fault : repeatFaults("1A")) {
            SimulatedSensor sensor(with({"--line-timing"}, fault));
            const std::string name = command[0] + " with " + fault.back();
            expectTruthOrFailure(tavrix(with({"--port", sensor.path()}, command)), truth, name);
        }
    }
    // A reply repeated at once is always found.
    SimulatedSensor sensor({"--line-timing", "--repeat", "1A"});
    const RunResult read = tavrix(with({"--port", sensor.path()}, kReadFields));
    EXPECT_EQ(read.exitCode, 1) << describe(read);
    EXPECT_TRUE(contains(read.err, "out of step")) << describe(read);
    EXPECT_EQ(read.out, "") << "no value of a run that did not hold is printed";
}

TEST(TavrixInStepEndToEnd, ABackupHoldsEveryFieldsOwnValueOrIsNotWritten) {
    TempDir dir;
    const std::string truthFile = dir.file("truth.bak");
    {
        SimulatedSensor sensor({"--line-timing"});
        ASSERT_EQ(tavrix({"--port", sensor.path(), "backup", truthFile}).exitCode, 0);
    }
    int n = 0;
    for (const Args& fault : repeatFaults("05")) {
        const std::string file = dir.file("repeat" + std::to_string(++n) + ".bak");
        SimulatedSensor sensor(with({"--line-timing"}, fault));
        const RunResult backup = tavrix({"--port", sensor.path(), "backup", file});
        if (backup.exitCode == 0) {
            EXPECT_EQ(readFile(file), readFile(truthFile)) << fault.back();
        } else {
            EXPECT_EQ(backup.exitCode, 1) << describe(backup);
            EXPECT_TRUE(contains(backup.err, "out of step")) << describe(backup);
            EXPECT_FALSE(std::filesystem::exists(file)) << fault.back();
        }
    }
}

TEST(TavrixInStepEndToEnd, RestoreVerifyAndOutputSetNeverReportWhatTheLineCannotProve) {
    TempDir dir;
    const std::string file = dir.file("sensor.bak");
    {
        SimulatedSensor sensor({"--line-timing"});
        ASSERT_EQ(tavrix({"--port", sensor.path(), "backup", file}).exitCode, 0);
    }
    const Args outputSet = {"output", "1", "set", "--function", "position", "--magnet", "1", "--null", "100",
                            "--span", "600", "--out-null", "4", "--out-span", "20", "--err-low", "4",
                            "--err-high", "20", "--err-other", "4", "--yes"};
    struct Case {
        Args command;
        std::string field;
    };
    const Case cases[] = {{{"restore", "--verify", file}, "05"}, {outputSet, "05"}};
    for (const Case& c : cases) {
        const RunResult truth = faultless(c.command);
        ASSERT_EQ(truth.exitCode, 0) << describe(truth);
        for (const Args& fault : repeatFaults(c.field)) {
            SimulatedSensor sensor(with({"--line-timing"}, fault));
            const std::string name = c.command[0] + " with " + fault.back();
            expectTruthOrFailure(tavrix(with({"--port", sensor.path()}, c.command)), truth, name);
        }
    }
    // A refused store never reads as stored after a repeated acknowledgement.
    SimulatedSensor refusing({"--line-timing", "--repeat", "05", "--repeat-after", "150", "--refuse", "44"});
    const RunResult restore = tavrix({"--port", refusing.path(), "restore", file});
    EXPECT_EQ(restore.exitCode, 1) << describe(restore);
    EXPECT_FALSE(contains(restore.out, "written and stored")) << describe(restore);
}
