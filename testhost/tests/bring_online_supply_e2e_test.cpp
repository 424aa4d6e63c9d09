// The bring-online segment run by the real tavrix-host against the simulated
// sensor on a pseudo-terminal, with supplies that fail or never reach the
// sensor: a sensor that is still powered answers at once, yet the supply is
// switched and the release written before the segment passes, and a supply
// command that fails ends the segment with a warning naming the supply.
#include <gtest/gtest.h>

#include "host_e2e_support.h"
#include "platform/testing/socket_peer.h"

namespace {

using namespace hoste2e;
using Strings = std::vector<std::string>;

// Bring online with the supply of `supplySection`, then a write that the
// sensor takes only once its security is released.
std::string onlineThenWrite(const std::string& supplySection, const std::string& supplyClass, int abortOnError) {
    return "[Method]\nName=Online\nSegments=Online,Write\nPostTest=\n"
           "[Device Sensor]\nClass=TavrixAnalogSerialDevice\nPort=sensor-port\n"
           "[Device Supply]\nClass=" + supplyClass + "\n" + supplySection +
           "[Variables]\nCycleTime=1200\n"
           "[Online]\nClass=TavrixAnalogBringOnlineTestSegment\nPSDevClass=" + supplyClass +
           "\nAbortOnError=" + std::to_string(abortOnError) + "\n"
           "[Write]\nClass=TavrixAnalogCommunicationTestSegment\nMode=1\nField=28\nVar=CycleTime\nAbortOnError=1\n";
}

e2e::RunResult runMethod(MethodFolder& folder, const std::string& method) {
    folder.write("online.method", method);
    return tavrixHost({"run", folder.file("online.method"), "--report", folder.file("report.json")});
}

TEST(BringOnlineSupplyEndToEnd, ASupplyThatSwitchesNothingIsStillSwitchedOnAndTheSensorReleased) {
    // The bench supply takes the commands but is wired to nothing: the
    // sensor stays powered and answers the bring-online request before the
    // segment has switched the supply on.
    testsupport::TestListener listener = testsupport::TestListener::tcp();
    ASSERT_TRUE(listener.isOpen());
    const std::string address = listener.address();
    testsupport::RecordingServer bench(std::move(listener));
    MethodFolder folder;
    folder.startSensor();

    const e2e::RunResult r = runMethod(folder, onlineThenWrite("Address=" + address + "\n", "BenchPowerSupply", 1));

    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(outcomes(folder.report()), (Strings{"Online:next", "Write:next"}));
    EXPECT_TRUE(warnings(folder.report()).empty());
    EXPECT_EQ(bench.closedConnections(2), (Strings{"OUTP OFF\n", "OUTP ON\n"}));
}

// A supply command that fails, whatever the way, ends the segment with a
// warning naming the supply's section and address, and the run fails.
TEST(BringOnlineSupplyEndToEnd, AFailedSupplyCommandIsAWarningNamingTheSupplyAndTheRunFails) {
    MethodFolder folder;
    folder.startSensor();
    testsupport::TestListener closed = testsupport::TestListener::tcp();
    const std::string refusedAddress = closed.address();
    closed.close();  // a connect is refused
    const std::string missingSocket = folder.file("no-such.control");
    // Takes the connection into its backlog and never answers.
    const std::string silentSocket = folder.file("silent.control");
    const testsupport::TestListener silent = testsupport::TestListener::unixAt(silentSocket);
    ASSERT_TRUE(silent.isOpen());
    struct Case {
        const char* name;
        std::string supplyClass;
        std::string section;
        std::string where;
        int abortOnError;
        Strings outcomes;
    };
    const Case cases[] = {
        {"a bench supply that refuses the connection", "BenchPowerSupply", "Address=" + refusedAddress + "\n",
         "[Device Supply] at " + refusedAddress + ": TurnOffVoltage: ", 1, {"Online:post-test", "Write:not run"}},
        {"a simulated supply with no socket", "SimulatedPowerSupply", "Control=" + missingSocket + "\n",
         "[Device Supply] at " + missingSocket + ": TurnOffVoltage: ", 0, {"Online:next", "Write:post-test"}},
        {"a simulated supply that never answers", "SimulatedPowerSupply",
         "Control=" + silentSocket + "\nTimeout=300\n", "[Device Supply] at " + silentSocket + ": TurnOffVoltage: ", 1,
         {"Online:post-test", "Write:not run"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const e2e::RunResult r = runMethod(folder, onlineThenWrite(c.section, c.supplyClass, c.abortOnError));
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        const QJsonObject report = folder.report();
        EXPECT_EQ(outcomes(report), c.outcomes);
        const Strings w = warnings(report);
        ASSERT_FALSE(w.empty());
        EXPECT_TRUE(contains(w[0], "Abort in TavrixAnalogBringOnlineTestSegment : Power supply " + c.where)) << w[0];
    }
}

}  // namespace
