// The real tavrix-host with the real brick, running the shipped example
// method against the real simulated sensor on a pseudo-terminal, with its
// power switched through the simulator's control channel.
#include <gtest/gtest.h>

#include <sstream>

#include "host_e2e_support.h"

namespace {

using namespace hoste2e;
using Strings = std::vector<std::string>;

// Returns one specimen of the report; callers that pass no index read the first, which is the only
// one unless the run was given --specimens.
QJsonObject specimen(const QJsonObject& report, int index = 0) {
    return report["specimens"].toArray()[index].toObject();
}

// Collects the status texts that the report stores for segment `segment` of the first specimen
// only, in the order the report lists them.
Strings statusTexts(const QJsonObject& report, int segment) {
    Strings out;
    for (const auto& t : specimen(report)["segments"].toArray()[segment].toObject()["statusTexts"].toArray())
        out.push_back(t.toString().toStdString());
    return out;
}

// Runs the copied example method twice in one run with a serial number, then checks the exit, the
// summary line and every specimen's report entry.
TEST(HostEndToEnd, ExampleMethodPassesForEachSpecimen) {
    MethodFolder folder;
    folder.startSensor();
    // The simulator prints its serving path first; a /dev/pts/ path shows it serves on a
    // pseudo-terminal before the host is started against it.
    ASSERT_TRUE(folder.sensorPath().starts_with("/dev/pts/")) << folder.sensorPath();
    // Run from another folder: the method's relative paths are its folder's.
    // The serial number given holds for each specimen, in a variable of its
    // own when the method declares none.
    const e2e::RunResult r = tavrixHost({"run", folder.methodPath(), "--report", folder.file("report.json"),
                                         "--specimens", "2", "--serial", "SN-7"});
    // Exit 0 means every specimen passed; the failing and interrupted runs below exit 1.
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(r.out.ends_with("PASSED\n")) << r.out;

    const QJsonObject report = folder.report();
    EXPECT_EQ(report["method"].toString(), "Final test");
    EXPECT_TRUE(report["passed"].toBool());
    ASSERT_EQ(report["specimens"].toArray().size(), 2);
    // SCOPED_TRACE tags each failure with the specimen's index, so a fault in the second specimen
    // is told apart from one in the first.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject s = specimen(report, i);
        EXPECT_EQ(s["warnings"].toArray().size(), 0);
        EXPECT_EQ(s["testStatus"].toDouble(), 0.0);
        EXPECT_EQ(s["variables"].toObject()["FirmwareVersion"].toString(), "00000203");
        EXPECT_EQ(s["variables"].toObject()["CycleTime"].toDouble(), 1500.0);
        EXPECT_EQ(s["variables"].toObject()["SerialNumber"].toString(), "SN-7");
        const QJsonArray segments = s["segments"].toArray();
        // Three segments in this order: Online, WriteCycleTime and ReadVersion, as the outcomes
        // below name them.
        ASSERT_EQ(segments.size(), 3);
        EXPECT_EQ(segments[0].toObject()["class"].toString(), "TavrixAnalogBringOnlineTestSegment");
        EXPECT_EQ(segments[2].toObject()["displayName"].toString(),
                  "Tavrix Analog Comm - Read - $47 - FirmwareVersion");
    }
    // "next" means each segment went on to the following one.
    EXPECT_EQ(outcomes(report), (Strings{"Online:next", "WriteCycleTime:next", "ReadVersion:next"}));
    // The written value is CycleTime in hex: 1500 = 0x5DC, shown as $000005DC; field $1C is 28.
    EXPECT_EQ(statusTexts(report, 1), (Strings{"Gathering data...", "Writing field $1C = $000005DC",
                                               "Reading field $1C", "Verifying data"}));
    // Without a display the status windows' texts are logged as they come.
    EXPECT_TRUE(contains(r.err, "] Waiting for 3.0 sec")) << r.err;
}

// Adds a proxy device to the copied method and checks that its values are sampled every 10 ms
// while the specimen runs.
TEST(HostEndToEnd, DevicesThatOfferValuesAreSampledAtTheHostsPaceWhileTheSpecimenRuns) {
    MethodFolder folder;
    folder.startSensor();
    std::string method = testsupport::TempDir::read(folder.methodPath());
    // The leading newline keeps the new section header on a line of its own even when the file
    // does not end with one.
    method += "\n[Device Proxy]\nClass=TavrixAnalogProxyDevice\n";
    folder.write("final-test.method", method);
    const e2e::RunResult r = tavrixHost({"run", folder.methodPath(), "--report", folder.file("report.json")});
    ASSERT_EQ(r.exitCode, 0) << describe(r);

    const QJsonObject s = specimen(folder.report());
    // The proxy alone offers values; the sensor and the supply are not sampled.
    const QJsonArray sampled = s["deviceSamples"].toArray();
    ASSERT_EQ(sampled.size(), 1);
    EXPECT_EQ(sampled[0].toObject()["section"].toString(), "Device Proxy");
    EXPECT_EQ(sampled[0].toObject()["channel"].toInt(), 0);
    const QJsonArray readings = sampled[0].toObject()["readings"].toArray();
    // The summed segment times bound how long sampling can have lasted.
    double seconds = 0.0;
    for (const auto& segment : s["segments"].toArray()) seconds += segment.toObject()["seconds"].toDouble();
    // One reading a point of 10 ms, over the segments' time (the bring-online
    // wait alone is 3 s); a point may take longer than its pace, never less.
    EXPECT_GT(readings.size(), 100);
    // At most one reading per 10 ms plus slack: for 4.5 s of segments that is 450 + 10 = 460; the
    // 3 s bring-online wait alone allows up to 300, so more than 100 is expected.
    EXPECT_LE(readings.size(), static_cast<int>(seconds / 0.010) + 10);
    // Starting at -1 lets a first reading at 0 s pass, while each later reading must come strictly
    // after the one before it.
    double last = -1.0;
    for (const auto& reading : readings) {
        const double at = reading.toObject()["seconds"].toDouble();
        EXPECT_GT(at, last);
        EXPECT_TRUE(reading.toObject()["value"].isDouble());
        last = at;
    }
    EXPECT_LE(last, seconds + 0.5);
}

// --refuse 1C makes the simulator refuse writes to field $1C, so WriteCycleTime fails and, with
// AbortOnError, the run skips to the post-test part.
TEST(HostEndToEnd, RefusedWriteFailsTheRunAndSkipsToThePostTestPart) {
    MethodFolder folder;
    folder.startSensor({"--refuse", "1C"});
    const e2e::RunResult r = tavrixHost({"run", folder.methodPath(), "--report", folder.file("report.json")});
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_TRUE(r.out.ends_with("FAILED\n")) << r.out;
    const QJsonObject report = folder.report();
    EXPECT_FALSE(report["passed"].toBool());
    // ReadVersion is never run, which is why FirmwareVersion stays empty below.
    EXPECT_EQ(outcomes(report), (Strings{"Online:next", "WriteCycleTime:post-test", "ReadVersion:not run"}));
    ASSERT_EQ(warnings(report).size(), 1u);
    EXPECT_TRUE(contains(warnings(report)[0], "Error writing field $1C")) << warnings(report)[0];
    EXPECT_EQ(specimen(report)["variables"].toObject()["FirmwareVersion"].toString(), "");
}

// SIGINT is sent once the bring-online wait is logged, so the interrupt lands inside the Online
// segment.
TEST(HostEndToEnd, InterruptEndsTheRunWithItsReport) {
    MethodFolder folder;
    folder.startSensor();
    bool sent = false;
    const e2e::RunResult r = tavrixHost({"run", folder.methodPath(), "--report", folder.file("report.json")}, {},
                                        interruptOnceShown("Waiting for 3.0 sec", sent));
    // Without the signal having been sent, the checks after this would not be testing an interrupt
    // at all.
    ASSERT_TRUE(sent) << describe(r);
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    const QJsonObject report = folder.report();
    EXPECT_TRUE(report["interrupted"].toBool());
    EXPECT_FALSE(report["passed"].toBool());
    EXPECT_EQ(outcomes(report), (Strings{"Online:stopped", "WriteCycleTime:not run", "ReadVersion:not run"}));
}

// The registry file turns on manual mode, whose prompt cannot be answered with no terminal and no
// display.
TEST(HostEndToEnd, ManualModeWithNoOneToAskFailsInsteadOfWaiting) {
    MethodFolder folder;
    folder.startSensor();
    const std::string registry = folder.write(
        "registry.ini", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\nTavrixAnalogOnlineTSManualMode=1\n");
    // Standard input is /dev/null: no terminal, and no display.
    const e2e::RunResult r = tavrixHost({"run", folder.methodPath(), "--report", folder.file("report.json")},
                                        {{"VELMOR_REGISTRY", registry}});
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_TRUE(contains(r.err, "cannot ask \"Turn Off PS\"")) << r.err;
    const QJsonObject report = folder.report();
    ASSERT_EQ(warnings(report).size(), 1u);
    EXPECT_TRUE(contains(warnings(report)[0], "Turn Off PS")) << warnings(report)[0];
    // Online is "stopped" here too, yet unlike an interrupt the report's interrupted flag stays
    // false.
    EXPECT_EQ(outcomes(report)[0], "Online:stopped");
    // No interrupt came: the summary and the report say so alike.
    EXPECT_FALSE(report["interrupted"].toBool());
    EXPECT_TRUE(contains(r.out, "test status 0, stopped\n")) << r.out;
    EXPECT_FALSE(contains(r.out + r.err, "interrupted")) << describe(r);
}

// Covers list on the built-in brick, on a missing file, on a library without the entry point, and
// an argument error from run.
TEST(HostEndToEnd, ListShowsTheBricksDescriptorsAndNamesWhatIsMissing) {
    {
        const e2e::RunResult r = tavrixHost({"list"});
        ASSERT_EQ(r.exitCode, 0) << describe(r);
        Strings lines;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // The output has tab-separated columns, with "-" standing for an empty field.
        ASSERT_EQ(lines.size(), 15u) << r.out;  // the header and fourteen descriptors
        EXPECT_EQ(lines[1],
                  "device\tTavrixAnalogSerialDevice\tTavrix Analog Serial Device\tGenericSerialDeviceDialog\t"
                  "_SYSTEM,_SYSTEMDEMO\t2\tViewClassFileName=devkit");
        EXPECT_TRUE(lines[2].ends_with("numberofchannels=1; channelprefixname=_TAVRIXANALOG")) << lines[2];
        EXPECT_EQ(lines[14], "command\tTavrixAnalogSetupCommand\tConfigure Tavrix Analog Device\t-\t2,28762,5\tTools\t-");
    }
    {
        const e2e::RunResult r = tavrixHost({"list", "/nonexistent/TavrixAnalog.brk"});
        // Exit 3 is the status for a brick that cannot be loaded or used.
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_TRUE(contains(r.err, "/nonexistent/TavrixAnalog.brk: cannot open shared object file")) << r.err;
    }
    {
        const e2e::RunResult r = tavrixHost({"list", TAVRIX_LIBRARY_WITHOUT_ENTRY_POINTS});
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_TRUE(contains(r.err, "has no entry point EnumBrickDescriptors")) << r.err;
    }
    {
        const e2e::RunResult r = tavrixHost({"run", "a.method", "--specimens", "0"});
        // Exit 2 is the status for an argument error; it comes before the method file is read,
        // since a.method does not exist.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(contains(r.err, "--specimens: '0'")) << r.err;
    }
}

}  // namespace
