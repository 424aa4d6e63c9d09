// What a serial line may be opened on: a terminal that is nobody's own, and
// nothing else; and the settings it found are back when it closes.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/serial_line.h"
#include "platform/testing/temp_dir.h"
#include "pty_pair.h"

namespace platform {
namespace {

using testing::PtyPair;

// Reads the current terminal settings of a path. A failed open or tcgetattr is recorded as a test
// failure, and zero-initialized settings are returned.
termios settingsOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    EXPECT_EQ(fd >= 0 ? ::tcgetattr(fd, &t) : -1, 0) << path;
    if (fd >= 0) ::close(fd);
    return t;
}

// A terminal set up as a user's shell has it: 9600 baud, echo, lines.
void setCookedAt9600(const std::string& path) {
    // O_NOCTTY keeps the open from making the terminal the test process's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    t.c_lflag |= ECHO | ICANON | ISIG;
    t.c_oflag |= OPOST;
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
    ::close(fd);
}

// Only the output speed is compared because setCookedAt9600 sets input and output to the same
// rate.
void expectSameSettings(const termios& before, const termios& after) {
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
}

TEST(SerialDeviceCheck, WhatIsNotASerialLineIsRefusedBeforeItIsTouched) {
    testsupport::TempDir dir;
    const std::string file = dir.write("plain.txt", "text");
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"a regular file", file},
        {"a device that is no terminal", "/dev/null"},
        {"the master side of a pseudo-terminal", "/dev/ptmx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int error = 0;
        // Each path must be refused with ENOTTY, and the regular file's text, checked after the
        // loop, shows it was not written to.
        EXPECT_EQ(openPosixSerialLine(c.path, error), nullptr);
        EXPECT_EQ(error, ENOTTY);
        EXPECT_EQ(serialOpenErrorText(error), "not a serial port");
    }
    EXPECT_EQ(testsupport::TempDir::read(file), "text");
}

// Runs `body` in a child process and returns its exit status (-1 when a
// signal ended it): for what changes the process's terminals.
int inChild(const std::function<int()>& body) {
    // The child leaves through _exit with body's result, skipping atexit handlers and stream
    // flushes in the forked copy; -2 reports a failed fork or wait.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The error of opening `path` as a serial line (0 when it opened).
int openError(const std::string& path) {
    // openPosixSerialLine reports failure through error when it returns null, so error is read
    // only then.
    int error = 0;
    const auto line = openPosixSerialLine(path, error);
    return line ? 0 : error;
}

TEST(SerialDeviceCheck, TheUsersOwnTerminalIsRefusedAndLeftAsItWas) {
    PtyPair pty;
    setCookedAt9600(pty.slavePath());
    const termios before = settingsOf(pty.slavePath());
    const std::string path = pty.slavePath();
    const struct {
        const char* name;
        std::function<int()> body;
    } cases[] = {
        {"the controlling terminal by its path",
         [&] {
             // setsid makes the child a session leader without a controlling terminal, and
             // TIOCSCTTY then makes the pty slave its controlling terminal. 100 marks a failed
             // setup, which then fails the ENOTTY expectation.
             const int fd = ::setsid() < 0 ? -1 : ::open(path.c_str(), O_RDWR | O_CLOEXEC);
             if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0) return 100;
             return openError(path);
         }},
        {"the controlling terminal as /dev/tty",
         [&] {
             const int fd = ::setsid() < 0 ? -1 : ::open(path.c_str(), O_RDWR | O_CLOEXEC);
             if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0) return 100;
             return openError("/dev/tty");
         }},
        {"the terminal of standard error, not the controlling one",
         [&] {
             const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
             // The slave is put on standard error without becoming the controlling terminal.
             if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) return 100;
             return openError(path);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inChild(c.body), ENOTTY);
        // A refused open must leave the terminal's settings as they were.
        expectSameSettings(before, settingsOf(path));
    }
    EXPECT_EQ(openError(path), 0) << "the same terminal is a serial line to a process it is nothing of";
}

TEST(SerialDeviceCheck, TheLinePutsBackTheSettingsItFound) {
    PtyPair pty;
    setCookedAt9600(pty.slavePath());
    const termios before = settingsOf(pty.slavePath());
    {
        int error = 0;
        const auto line = openPosixSerialLine(pty.slavePath(), error);
        ASSERT_NE(line, nullptr) << "errno " << error;
        const termios open = settingsOf(pty.slavePath());
        // While the line is open, the terminal runs raw at 4800 baud with echo off. Leaving the
        // scope destroys line, which must bring back the cooked 9600 settings.
        EXPECT_EQ(::cfgetospeed(&open), B4800);
        EXPECT_EQ(open.c_lflag & ECHO, 0u);
    }
    expectSameSettings(before, settingsOf(pty.slavePath()));
}

TEST(SerialDeviceCheck, ARelativePathIsTakenFromTheCurrentFolder) {
    PtyPair pty;
    testsupport::TempDir dir;
    std::filesystem::create_symlink(pty.slavePath(), dir.file("sensor"));
    const auto previous = std::filesystem::current_path();
    // The working directory is process-wide, so it is restored right after the open, before any
    // ASSERT can return early.
    std::filesystem::current_path(dir.file(""));
    int error = 0;
    std::string resolved;
    const auto line = openSerialLine("./sensor", error, &resolved);
    std::filesystem::current_path(previous);
    ASSERT_NE(line, nullptr) << "errno " << error;
    // resolved must be the absolute form of the relative path, meaning the link in the folder and
    // not the pty it points to.
    EXPECT_EQ(std::filesystem::path(resolved), std::filesystem::path(dir.file("sensor")));
}

}  // namespace
}  // namespace platform
