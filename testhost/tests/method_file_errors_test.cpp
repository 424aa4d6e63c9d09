// Method files that are wrong, run by the real tavrix-host: each is refused
// with its exit status and a message that names the section and key.
#include <gtest/gtest.h>

#include <sstream>

#include "host_e2e_support.h"

namespace {

using namespace hoste2e;

// The text with the first line that starts with `prefix` replaced by
// `replacement` (several lines, or none).
std::string withLine(const std::string& text, const std::string& prefix, const std::string& replacement) {
    std::istringstream in(text);
    std::string out;
    // Only the first matching line is replaced; later lines with the same prefix stay, so
    // withLine("A=1\nA=2\n", "A=", "") gives "A=2\n".
    bool done = false;
    for (std::string line; std::getline(in, line);) {
        if (!done && line.starts_with(prefix)) {
            done = true;
            // An empty replacement drops the line. A replacement holding "\n" inserts several
            // lines, which is how the cases add Enabled or a second Mode under Mode=0.
            if (!replacement.empty()) out += replacement + "\n";
            continue;
        }
        // getline strips the newline, so each kept line gets one back, and the result always ends
        // with a newline.
        out += line + "\n";
    }
    // EXPECT rather than ASSERT: the test goes on, and the text comes back unchanged, so a wrong
    // prefix shows up both here and in the case's own checks.
    EXPECT_TRUE(done) << "no line starts with " << prefix;
    return out;
}

// One malformed method: the edits that break the example, the exit code the host must give, and
// the substrings its error output must hold.
struct BadMethod {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits;  // line prefix -> replacement
    int exitStatus;
    std::vector<std::string> named;  // parts of the message
};

TEST(MethodFileErrors, EachIsRefusedNamingSectionAndKey) {
    const std::vector<BadMethod> cases = {
        {"missing [Method]", {{"[Method]", "[Methods]"}}, 2, {"missing section [Method]"}},
        {"Segments entry without its section",
         {{"Segments=", "Segments=Online,WriteCycleTme,ReadVersion"}}, 2, {"[Method] Segments", "[WriteCycleTme]"}},
        {"unknown device class", {{"Class=SimulatedPowerSupply", "Class=SimulatedPowerSuply"}}, 2,
         {"[Device Supply] Class", "SimulatedPowerSuply"}},
        {"a segment class as a device", {{"Class=TavrixAnalogSerialDevice", "Class=TavrixAnalogBringOnlineTestSegment"}},
         2, {"[Device Sensor] Class", "TavrixAnalogBringOnlineTestSegment"}},
        {"unknown segment class",
         {{"Class=TavrixAnalogBringOnlineTestSegment", "Class=TavrixAnalogBringOnlineSegment"}}, 2,
         {"[Online] Class", "TavrixAnalogBringOnlineSegment"}},
        {"missing class", {{"Class=TavrixAnalogSerialDevice", ""}}, 2, {"[Device Sensor] Class", "missing"}},
        {"bad number in the variables", {{"CycleTime=", "CycleTime=15OO"}}, 2, {"[Variables] CycleTime", "15OO"}},
        {"hexadecimal in a number key", {{"Field=28", "Field=0x1C"}}, 2, {"[WriteCycleTime] Field", "0x1C"}},
        {"a key the segment does not keep", {{"AbortOnError=", "AbortOnEror=1"}}, 2, {"[Online] AbortOnEror"}},
        {"serial device without its port", {{"Port=", ""}}, 2, {"[Device Sensor] Port", "missing"}},
        {"supply time-out out of range", {{"Timeout=", "Timeout=0"}}, 2,
         {"[Device Supply] Timeout: '0'", "from 1 to 60000"}},
        // Numbers that a 32-bit or 8-bit cut would turn into other settings.
        {"a Mode beyond 32 bits", {{"Mode=0", "Mode=4294967297"}}, 2,
         {"[ReadVersion] Mode: '4294967297'", "from -2147483648 to 2147483647"}},
        {"a Field beyond a byte", {{"Field=28", "Field=4294967324"}}, 2,
         {"[WriteCycleTime] Field: '4294967324'", "from 0 to 255"}},
        {"a negative Field", {{"Field=71", "Field=-1"}}, 2, {"[ReadVersion] Field: '-1'", "from 0 to 255"}},
        {"a flag other than 0 or 1", {{"AbortOnError=", "AbortOnError=2"}}, 2, {"[Online] AbortOnError: '2'", "0 or 1"}},
        {"a segment's Enabled other than 0 or 1", {{"Mode=0", "Mode=0\nEnabled=-1"}}, 2,
         {"[ReadVersion] Enabled: '-1'", "0 or 1"}},
        {"a variable that is not finite", {{"CycleTime=", "CycleTime=inf"}}, 2, {"[Variables] CycleTime", "'inf'"}},
        {"key given twice", {{"Mode=0", "Mode=0\nMode=1"}}, 2, {"[ReadVersion] Mode", "twice"}},
        {"a segment's own check fails",
         {{"Port=", "Port=COM0"}, {"Var=FirmwareVersion", "Var=Firmware"}}, 2,
         {"[ReadVersion]", "Can not find a variable"}},
        {"a port that cannot be opened", {}, 3, {"[Device Sensor] Port", "sensor-port", "No such file or directory"}},
    };
    // Read once; each case edits its own copy, so edits from one case never reach the next.
    const std::string example = testsupport::TempDir::read(TAVRIX_EXAMPLE_METHOD);
    for (const BadMethod& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder per case keeps a stray report.json from one run from being seen by another.
        MethodFolder folder;
        std::string text = example;
        // Edits apply in order, each to the previous result. An empty list leaves the example as
        // it is, as in the last case, which expects exit 3 because the port cannot be opened.
        for (const auto& [prefix, replacement] : c.edits) text = withLine(text, prefix, replacement);
        folder.write("final-test.method", text);
        // A report path is given so that the absence check below means something: the host was
        // asked for a report and still wrote none.
        const e2e::RunResult r = tavrixHost({"run", folder.methodPath(), "--report", folder.file("report.json")});
        EXPECT_EQ(r.exitCode, c.exitStatus) << describe(r);
        // Each part is checked on its own as a substring of stderr, so their order in the message
        // is not tested.
        for (const std::string& part : c.named) EXPECT_TRUE(contains(r.err, part)) << part << "\n" << describe(r);
        // Refusal must come before the run starts, so no report file may exist.
        EXPECT_FALSE(std::filesystem::exists(folder.file("report.json"))) << "a report of a run that never began";
    }
}

}  // namespace
