// The real tavrix-field-setup started where it cannot show windows: its help
// and version still answer, and a start says in one line that there is no
// display instead of failing inside the toolkit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/testing/child_process.h"
#include "platform/testing/silent_display.h"
#include "platform/testing/temp_dir.h"

namespace {

// Runs the built program as a child process with no display and checks what it prints, its exit
// status and its profile folder. NoDisplay sets up each run: it hides every display from the
// program and points its profile at a fresh temporary folder. The first test covers the help and
// version answers. The second covers a plain start on two kinds of missing display.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string describe(const e2e::RunResult& r) {
    return "exit " + std::to_string(r.exitCode) + "\nstdout:\n" + r.out + "stderr:\n" + r.err;
}

// No display of any kind, and a profile folder of the test's own.
class NoDisplay {
public:
    // DISPLAY takes the caller's value so a case can point at a server that never answers;
    // WAYLAND_DISPLAY and QT_QPA_PLATFORM are emptied so neither a Wayland session nor a forced
    // platform reaches the program.
    e2e::RunResult run(const std::vector<std::string>& args, const std::string& display = "") const {
        const std::map<std::string, std::string> env{{"DISPLAY", display},
                                                     {"WAYLAND_DISPLAY", ""},
                                                     {"QT_QPA_PLATFORM", ""},
                                                     {"XDG_CONFIG_HOME", configFolder()}};
        return e2e::runProgram(TAVRIX_FIELD_SETUP, args, env, 60000);
    }
    // Takes the parent of a path inside the temporary folder, so the folder itself is returned and
    // nothing named "profile" has to exist.
    std::string configFolder() const { return std::filesystem::path(dir_.file("profile")).parent_path().string(); }

private:
    testsupport::TempDir dir_;
};

TEST(FieldSetupProgram, HelpAndVersionAnswerWithoutADisplay) {
    NoDisplay machine;
    // The second list puts a port option before -h: help must still win and exit 0.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"/CP:3", "-h"}}) {
        const e2e::RunResult help = machine.run(args);
        ASSERT_EQ(help.exitCode, 0) << describe(help);
        EXPECT_EQ(help.err, "");
        EXPECT_TRUE(help.out.starts_with("Usage: tavrix-field-setup [/CP:N]\n")) << help.out;
        for (const char* part : {"\nOptions:\n  /CP:N ", "demonstration mode", "\nExit status:\n", "\nEnvironment:\n",
                                 "\n  DISPLAY, WAYLAND_DISPLAY ", "\nFiles:\n", "/etc/velmor/registry.ini",
                                 "xvfb-run -a tavrix-field-setup"})
            EXPECT_TRUE(contains(help.out, part)) << part;
    }

    const e2e::RunResult version = machine.run({"--version"});
    EXPECT_EQ(version.exitCode, 0) << describe(version);
    EXPECT_EQ(version.out, std::string("tavrix-field-setup ") + TAVRIX_VERSION + "\n");
}

TEST(FieldSetupProgram, AStartWithoutADisplaySaysSoInOneLineAndTouchesNothing) {
    const struct {
        const char* what;
        std::string display;
        std::string reason;
    } cases[] = {
        {"nothing set", "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"an X server that does not answer", testsupport::silentDisplay(), "does not answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new NoDisplay for each case gives each run an empty profile folder, so the is_empty
        // check sees only what that run wrote.
        NoDisplay machine;
        const e2e::RunResult r = machine.run({"/CP:0"}, c.display);
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("tavrix-field-setup: no display to show its windows on: ")) << r.err;
        EXPECT_TRUE(contains(r.err, c.reason)) << r.err;
        EXPECT_TRUE(r.err.ends_with("; run it on a virtual display: xvfb-run tavrix-field-setup\n")) << r.err;
        // Exactly one newline, which the ends_with check above places last, makes the message a
        // single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(std::filesystem::is_empty(machine.configFolder())) << "the profile was written";
    }
}

}  // namespace
