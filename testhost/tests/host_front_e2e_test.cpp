// What the real tavrix-host answers before it runs anything: its help and
// version, and what it does with a display whose X server does not answer.
#include <gtest/gtest.h>

#include <algorithm>

#include "host_e2e_support.h"
#include "platform/testing/silent_display.h"

namespace {

using namespace hoste2e;

TEST(HostFrontDoor, HelpNamesEveryCommandAndOptionAndVersionNamesTheSuite) {
    const e2e::RunResult help = tavrixHost({"--help"});
    ASSERT_EQ(help.exitCode, 0) << describe(help);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with("Usage: tavrix-host list [BRICK]\n  or:  tavrix-host run METHOD")) << help.out;
    for (const char* part : {"\nCommands:\n", "\n  list [BRICK]", "\n  run METHOD", "\n  edit METHOD", "\n  station METHOD",
                             "\n  db init FILE", "\n  --serial SN", "\n  --reports FOLDER",
                             "\nOptions:\n", "\n  --report FILE", "\n  --specimens N", "\n  --brick BRICK",
                             "\n  --schema SCHEMA", "\n  --force", "\n  -h, --help", "\n  --version", "\nExit status:\n",
                             "\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\nManual mode:\n",
                             "TavrixAnalogOnlineTSManualMode=1"})
        EXPECT_TRUE(contains(help.out, part)) << part;

    const e2e::RunResult version = tavrixHost({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("tavrix-host ") + TAVRIX_VERSION + "\n");

    // An argument error still shows the short usage, on standard error.
    const e2e::RunResult wrong = tavrixHost({"--versions"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_TRUE(wrong.err.starts_with("tavrix-host: unknown command '--versions'")) << wrong.err;
    EXPECT_TRUE(contains(wrong.err, "\nusage: tavrix-host list [BRICK]\n       tavrix-host run METHOD")) << wrong.err;
}

TEST(HostFrontDoor, ASilentXServerCountsAsNoDisplay) {
    const std::map<std::string, std::string> silent{{"DISPLAY", testsupport::silentDisplay()}, {"QT_QPA_PLATFORM", ""}};
    MethodFolder folder;

    // run keeps its windows offscreen and reaches the method file.
    const e2e::RunResult run = tavrixHost({"run", folder.file("absent.method")}, silent);
    EXPECT_EQ(run.exitCode, 2) << describe(run);
    EXPECT_TRUE(contains(run.err, "absent.method: cannot read the method file")) << run.err;

    // edit refuses in one line that says why and what to do.
    const e2e::RunResult edit = tavrixHost({"edit", folder.methodPath()}, silent);
    EXPECT_EQ(edit.exitCode, 2) << describe(edit);
    EXPECT_TRUE(edit.err.starts_with("tavrix-host: edit needs a display: the X server of DISPLAY '" +
                                     silent.at("DISPLAY") + "' does not answer"))
        << edit.err;
    EXPECT_TRUE(contains(edit.err, "xvfb-run tavrix-host edit METHOD")) << edit.err;
    EXPECT_EQ(std::count(edit.err.begin(), edit.err.end(), '\n'), 1) << edit.err;

    // So does the station window.
    const e2e::RunResult station = tavrixHost({"station", folder.methodPath()}, silent);
    EXPECT_EQ(station.exitCode, 2) << describe(station);
    EXPECT_TRUE(station.err.starts_with("tavrix-host: station needs a display: ")) << station.err;
    EXPECT_TRUE(contains(station.err, "xvfb-run tavrix-host station METHOD")) << station.err;
}

// A serial number given to run names a backup file and goes into the
// records: one that could reach another folder or holds anything but the
// characters of a serial number is refused before anything runs.
TEST(HostFrontDoor, ASerialNumberThatIsNoneIsRefusedNamingWhy) {
    MethodFolder folder;
    const struct {
        std::string serial;
        std::string says;
    } cases[] = {
        {"../../etc/x", "does not begin with '.'"},
        {"SN/1", "not '/'"},
        {"SN 1", "not ' '"},
        {"", "no serial number given"},
        {std::string(65, '7'), "65 characters, more than 64"},
    };
    for (const auto& c : cases) {
        const e2e::RunResult run = tavrixHost({"run", folder.methodPath(), "--serial", c.serial});
        EXPECT_EQ(run.exitCode, 2) << describe(run);
        EXPECT_TRUE(run.err.starts_with("tavrix-host: --serial: ")) << run.err;
        EXPECT_TRUE(contains(run.err, c.says)) << run.err;
    }
}

}  // namespace
