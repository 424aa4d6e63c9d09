/*
 * Tests finding the processes that hold a serial device. findPortHolders names the process that
 * has the line open. In lock-file folders it reads the owner's id in ASCII or raw binary form and
 * skips dead or unreadable owners. lockFileOwner returns the id a lock file holds, or 0 when there
 * is none, and describePortHolders joins holders into one sentence. deadProcessId forks and reaps
 * a child to supply the id of a process that has gone.
 */
#include "platform/port_holder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/serial_line.h"
#include "pty_pair.h"

namespace platform {
namespace {

class TempFolder {
public:
    // mkdtemp fills in the X's of the writable pattern in place, which is why it is a char array
    // and not a string literal.
    TempFolder() {
        char pattern[] = "/tmp/port_holder_XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ + "/" + name, std::ios::binary) << text;
    }

private:
    std::string path_;
};

// The child exits at once and is reaped before returning, so the id belongs to a process that has
// already ended.
long deadProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(PortHolder, TheProcessThatHasTheLineOpenIsNamedAndASecondOpenIsBusy) {
    testing::PtyPair pty;
    int error = 0;
    EXPECT_TRUE(findPortHolders(pty.slavePath(), {}).empty());
    auto line = openPosixSerialLine(pty.slavePath(), error);
    ASSERT_TRUE(line) << error;

    EXPECT_EQ(openPosixSerialLine(pty.slavePath(), error), nullptr);
    EXPECT_EQ(error, EBUSY);
    const auto holders = findPortHolders(pty.slavePath(), {});
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].pid, ::getpid());
    // The holder's name is the running test binary's own process name.
    EXPECT_EQ(holders[0].name, "platform_port_holder_test");

    line.reset();
    EXPECT_TRUE(findPortHolders(pty.slavePath(), {}).empty());
}

TEST(PortHolder, LockFilesNameALiveOwnerInEitherFormAndStaleOnesAreIgnored) {
    TempFolder locks;
    // The parent process lives for the whole test, so its id stands for a live lock owner.
    const long parent = ::getppid();
    // The ASCII form is padded with leading spaces and ends in a newline; both must be accepted.
    locks.write("LCK..ttyASCII", "      " + std::to_string(parent) + "\n");
    const int32_t binary = static_cast<int32_t>(parent);
    locks.write("LCK..ttyBINARY", std::string(reinterpret_cast<const char*>(&binary), sizeof binary));
    locks.write("LCK..ttySTALE", std::to_string(deadProcessId()) + "\n");
    locks.write("LCK..ttyJUNK", "not a process\n");
    // A binary id whose bytes spell digits ("90"): still the binary form.
    const int32_t digitBytes = 12345;
    locks.write("LCK..ttyDIGITS", std::string(reinterpret_cast<const char*>(&digitBytes), sizeof digitBytes));

    for (const char* device : {"/dev/ttyASCII", "/dev/ttyBINARY"}) {
        // A search folder that does not exist is passed over without failing the search.
        const auto holders = findPortHolders(device, {"/nonexistent", locks.path()});
        ASSERT_EQ(holders.size(), 1u) << device;
        EXPECT_EQ(holders[0].pid, parent) << device;
        EXPECT_FALSE(holders[0].name.empty());
    }
    EXPECT_TRUE(findPortHolders("/dev/ttySTALE", {locks.path()}).empty());
    EXPECT_TRUE(findPortHolders("/dev/ttyJUNK", {locks.path()}).empty());
    EXPECT_EQ(lockFileOwner(locks.path() + "/LCK..ttyDIGITS"), 12345);
    EXPECT_EQ(lockFileOwner(locks.path() + "/LCK..ttyASCII"), parent);
    // A lock file that does not exist yields owner 0.
    EXPECT_EQ(lockFileOwner(locks.path() + "/LCK..ttyMISSING"), 0);
}

TEST(PortHolder, DescriptionNamesEveryHolder) {
    EXPECT_EQ(describePortHolders({}), "");
    EXPECT_EQ(describePortHolders({{12, "tavrix"}}), "The port is held by tavrix (process 12).");
    // Two or more holders are joined with commas and "and" before the last; no holders give an
    // empty string.
    EXPECT_EQ(describePortHolders({{12, "tavrix"}, {40, "serialterm"}, {41, "logger"}}),
              "The port is held by tavrix (process 12), serialterm (process 40) and logger (process 41).");
}

}  // namespace
}  // namespace platform
