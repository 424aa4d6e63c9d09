// The tavrix-sensor-sim program itself, started as a child process.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "platform/stream_socket.h"
#include "pty_client.h"
#include "sensor_frames.h"

namespace simulator {
namespace {

using namespace simulator::testing;

// The descriptor on which a Program started with a ready pipe finds it.
constexpr int kReadyFd = 3;

// A child running the program, with its stdout and stderr as pipes, and
// when asked for a third pipe as descriptor kReadyFd.
class Program {
public:
    // Makes pipes for stdout, stderr and, when asked, the ready pipe, then forks. If any pipe
    // fails it returns before forking, so pid_ stays -1 and started() is false.
    explicit Program(std::vector<std::string> args, bool withReadyPipe = false) {
        int out[2], err[2], ready[2] = {-1, -1};
        if (::pipe(out) != 0 || ::pipe(err) != 0 || (withReadyPipe && ::pipe(ready) != 0)) return;
        pid_ = ::fork();
        // In the child, stdout and stderr are pointed at the pipes' write ends, and the read ends
        // are closed. If execv fails, _exit(127) ends the child without running the test process's
        // destructors or atexit handlers.
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::close(out[0]);
            ::close(err[0]);
            // If pipe() already gave descriptor 3 as the write end, dup2 would do nothing and the
            // close would lose it, hence the check before moving it.
            if (withReadyPipe) {
                ::close(ready[0]);
                // The only write end left in the child: its close is the end of the pipe.
                if (ready[1] != kReadyFd) {
                    ::dup2(ready[1], kReadyFd);
                    ::close(ready[1]);
                }
            }
            // args is this constructor's own copy, so data() gives the non-const char* that execv
            // wants, and it lives until execv replaces the process. The list ends with nullptr, as
            // execv requires.
            std::vector<char*> argv{const_cast<char*>(TAVRIX_SENSOR_SIM_PATH)};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        // The parent closes its copies of the write ends first, so its reads reach end of file
        // once the child closes them or exits.
        out_ = out[0];
        err_ = err[0];
        // The same is done for the ready pipe. When none was made, ready[0] is -1, and ready_
        // stays unused.
        if (withReadyPipe) ::close(ready[1]);
        ready_ = ready[0];
    }
    // A child not yet reaped by exitCode is killed and waited for, so no zombie stays behind. Once
    // it is reaped its pid may belong to another process, and reaped_ keeps that process from
    // being signalled.
    ~Program() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        // -1 marks a pipe that was never made.
        for (int fd : {out_, err_, ready_})
            if (fd >= 0) ::close(fd);
    }

    bool started() const { return pid_ > 0; }

    // The first line of stdout, without its line end ("" if none within 10 s).
    std::string firstLine() {
        // Reads one byte at a time so nothing after the newline is taken from the pipe, and a
        // later call gets the next line. It stops at end of file, at a read error, or after 10 s
        // without a byte.
        std::string line;
        char c;
        while (waitReadable(out_) && ::read(out_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    std::string allOfStderr() { return readToTheEnd(err_); }
    // What came through the ready pipe until its end (within 10 s).
    std::string allOfReadyPipe() { return readToTheEnd(ready_); }

    // The exit code, or -1 if the program did not exit normally. One still
    // running after 10 s is killed (-1), so that a program that should have
    // ended fails the test instead of hanging it.
    int exitCode() {
        // pidfd_open gives a descriptor that becomes readable when the child ends, which lets the
        // wait have a 10 s limit. If it fails, waitpid below waits without a limit.
        const int exited = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (exited >= 0) {
            pollfd p{exited, POLLIN, 0};
            // On timeout the child is killed, so waitpid returns at once, and the killed child
            // gives -1 because it did not exit normally.
            if (::poll(&p, 1, 10000) == 0) ::kill(pid_, SIGKILL);
            ::close(exited);
        }
        int status = 0;
        // If waitpid does not return pid_, the result is -1 and the child is not marked reaped.
        if (::waitpid(pid_, &status, 0) != pid_) return -1;
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void signal(int sig) { ::kill(pid_, sig); }

private:
    // True only if poll reports the descriptor ready within 10 s, which includes end of file. A
    // timeout or a poll error gives false.
    static bool waitReadable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 10000) > 0;
    }
    // Appends up to 512 bytes per read. It stops when read returns 0 at end of file, when read
    // fails, or when 10 s pass with nothing to read.
    static std::string readToTheEnd(int fd) {
        std::string text;
        char buffer[512];
        ssize_t n;
        while (waitReadable(fd) && (n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
        return text;
    }
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    int ready_ = -1;
    bool reaped_ = false;
};

// Each test gets its own fresh folder under /tmp for links, sockets and files, and the folder is
// removed with all its contents afterwards.
class SimProgram : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavrix-sim-test-XXXXXX";
        // mkdtemp replaces the XXXXXX in pattern in place, so pattern then holds the name of the
        // folder it created.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(SimProgram, ServesThroughTheLinkUntilTerminated) {
    const auto link = dir / "sensor";
    // The fields file sets 0x1A to 0x5DC, which is 1500, so the Get below answers 1500 instead of
    // the default 1000.
    std::ofstream(dir / "fields.txt") << "~~~TAVRIXANALOG_BACKUP_FILE~~~\r\n1A:000005DC\r\n";
    Program program({"--link", link.string(), "--fields", (dir / "fields.txt").string(), "--quiet"});
    ASSERT_TRUE(program.started());
    // The program prints its terminal path as the first stdout line. rfind(prefix, 0) == 0 is a
    // starts-with check.
    const std::string path = program.firstLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    EXPECT_EQ(std::filesystem::read_symlink(link), path);
    {
        // The client lives in its own block, so the terminal is closed again before SIGTERM is
        // sent.
        PtyClient client(link.string());
        ASSERT_TRUE(client.isOpen());
        ASSERT_EQ(client.send(programmingRequest()), 7);
        EXPECT_EQ(client.receive(2), kAckReply);
        ASSERT_EQ(client.send(getRequest(0x1A)), 3);
        EXPECT_EQ(client.receive(6), valueReply(1500));
    }
    // On SIGTERM the program must exit with 0 and remove its link.
    program.signal(SIGTERM);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

TEST_F(SimProgram, SwitchesThePowerThroughTheControlSocket) {
    const std::string control = (dir / "sensor.control").string();
    // There is no --link here, so the client opens the terminal path printed on stdout directly.
    Program program({"--control", control, "--quiet"});
    const std::string path = program.firstLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    {
        PtyClient client(path);
        ASSERT_TRUE(client.isOpen());
        ASSERT_EQ(client.send(programmingRequest()), 7);
        ASSERT_EQ(client.receive(2), kAckReply);

        // The control socket takes one command line and answers with one line. After "OFF" is
        // answered with "OK", the sensor gives nothing to a Get within 300 ms.
        platform::StreamSocket channel;
        ASSERT_TRUE(channel.connectUnix(control, std::chrono::seconds(10)).ok());
        std::string answer;
        ASSERT_TRUE(channel.sendAll("OFF\n", std::chrono::seconds(10)).ok());
        ASSERT_TRUE(channel.readLine(answer, std::chrono::seconds(10)).ok());
        EXPECT_EQ(answer, "OK");
        ASSERT_EQ(client.send(getRequest(0x1A)), 3);
        EXPECT_EQ(client.receive(6, std::chrono::milliseconds(300)), kNoReply);

        // "ON" is also answered with "OK".
        ASSERT_TRUE(channel.sendAll("ON\n", std::chrono::seconds(10)).ok());
        ASSERT_TRUE(channel.readLine(answer, std::chrono::seconds(10)).ok());
        EXPECT_EQ(answer, "OK");
        // Restarted: out of programming mode, so it has to be asked for again.
        ASSERT_EQ(client.send(programmingRequest()), 7);
        EXPECT_EQ(client.receive(2), kAckReply);
    }
    program.signal(SIGTERM);
    EXPECT_EQ(program.exitCode(), 0);
    // The server must remove its socket file when it ends.
    EXPECT_FALSE(std::filesystem::exists(control)) << "the socket file stays behind";
}

TEST_F(SimProgram, EndsWhenTheLineIsGone) {
    // With --gone-after 1 the first request, the programming request, is still answered. The Get
    // after it gets nothing. The program then exits on its own with 0; had it not, exitCode would
    // kill it and report -1.
    Program program({"--gone-after", "1", "--quiet"});
    const std::string path = program.firstLine();
    PtyClient client(path);
    ASSERT_TRUE(client.isOpen());
    ASSERT_EQ(client.send(programmingRequest()), 7);
    EXPECT_EQ(client.receive(2), kAckReply);
    ASSERT_EQ(client.send(getRequest(0x1A)), 3);
    EXPECT_EQ(client.receive(6), Bytes{});
    EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(SimProgram, WritesTheReceivedImageAtExit) {
    const auto image = dir / "image.bin";
    Program program({"--image-out", image.string(), "--quiet"});
    const std::string path = program.firstLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    {
        PtyClient client(path);
        ASSERT_TRUE(client.isOpen());
        // Programming mode, release with the code, and then a Set of 0x50 with the code must each
        // be acknowledged before the frames are sent.
        for (const Bytes& request : {programmingRequest(), setRequest(0x41, SensorModel::kSecurityCode),
                                     setRequest(0x50, SensorModel::kSecurityCode)}) {
            ASSERT_EQ(client.send(request), 7);
            ASSERT_EQ(client.receive(2), kAckReply);
        }
        // Each frame sent after that is answered with the single byte 0x11. The image is the
        // frames' bytes end to end: 4 + 3 = 7 bytes.
        for (const Bytes& frame : {Bytes{0x00, 0x02, 0xC0, 0xDE}, Bytes{0x00, 0x01, 0x0D}}) {
            ASSERT_EQ(client.send(frame), static_cast<ssize_t>(frame.size()));
            ASSERT_EQ(client.receive(1), Bytes{0x11});
        }
    }
    // file_size throws if the file is missing, so the file must already exist before exit, and it
    // must still be empty then.
    EXPECT_EQ(std::filesystem::file_size(image), 0u) << "written at exit, not before";
    program.signal(SIGTERM);
    EXPECT_EQ(program.exitCode(), 0);
    std::ifstream in(image, std::ios::binary);
    const Bytes written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(written, (Bytes{0x00, 0x02, 0xC0, 0xDE, 0x00, 0x01, 0x0D}));
}

// Talks to the sensor behind `port` and switches its power off through
// `control`; both must answer.
void expectServing(const std::string& port, const std::string& control) {
    // A failed ASSERT here only returns from this helper. The calling test carries on with the
    // failure recorded.
    PtyClient client(port);
    ASSERT_TRUE(client.isOpen()) << port;
    ASSERT_EQ(client.send(programmingRequest()), 7);
    EXPECT_EQ(client.receive(2), kAckReply) << port;
    platform::StreamSocket channel;
    ASSERT_TRUE(channel.connectUnix(control, std::chrono::seconds(10)).ok()) << control;
    std::string answer;
    // Any answered command shows that the control socket is being served. Here "ON" must get "OK".
    ASSERT_TRUE(channel.sendAll("ON\n", std::chrono::seconds(10)).ok());
    ASSERT_TRUE(channel.readLine(answer, std::chrono::seconds(10)).ok());
    EXPECT_EQ(answer, "OK");
}

TEST_F(SimProgram, TellsTheReadyPipeOnceTheLinkAndTheControlSocketAreThere) {
    const std::string link = (dir / "sensor").string();
    const std::string control = (dir / "sensor.control").string();
    // The ready pipe lands on descriptor 3, matching --ready-fd 3.
    Program program({"--link", link, "--control", control, "--ready-fd", "3", "--quiet"}, true);
    ASSERT_TRUE(program.started());
    // Read to the pipe's end: the line, then the close.
    const std::string ready = program.allOfReadyPipe();
    // The pipe carries the terminal path and a newline. It is the same path the program prints as
    // its first stdout line, which is checked below.
    ASSERT_EQ(ready.rfind("/dev/pts/", 0), 0u) << ready;
    ASSERT_EQ(ready.back(), '\n');
    const std::string terminal = ready.substr(0, ready.size() - 1);
    // Nothing is waited for from here on: the pipe's end came after both.
    EXPECT_EQ(std::filesystem::read_symlink(link), terminal);
    expectServing(link, control);
    EXPECT_EQ(program.firstLine(), terminal);
    program.signal(SIGTERM);
    EXPECT_EQ(program.exitCode(), 0);
}

struct SecondStartCase {
    const char* name;
    bool sameLink, sameControl;
    const char* message;  // part of what the second one's stderr must say
};

// Combines the temporary-folder fixture with a parameter, so each case gets a fresh folder.
class SecondSimulator : public SimProgram, public ::testing::WithParamInterface<SecondStartCase> {};

// A second simulator on a running one's link or control socket is refused
// and leaves both as they were: the first one still serves through them,
// and the refused one leaves no file of its own behind.
TEST_P(SecondSimulator, IsRefusedAndTheFirstStillServesThroughItsLinkAndSocket) {
    const std::string link = (dir / "sensor").string();
    const std::string control = (dir / "sensor.control").string();
    Program first({"--link", link, "--control", control, "--quiet"});
    const std::string terminal = first.firstLine();
    ASSERT_EQ(terminal.rfind("/dev/pts/", 0), 0u) << terminal;

    const std::string otherLink = (dir / "other").string();
    const std::string otherControl = (dir / "other.control").string();
    // sameLink and sameControl choose which of the first simulator's paths the second one reuses.
    // The remaining paths are its own, in the same folder.
    Program second({"--link", GetParam().sameLink ? link : otherLink, "--control",
                    GetParam().sameControl ? control : otherControl, "--ready-fd", "3", "--quiet"},
                   true);
    // Reads to the ready pipe's end. A refused start must reach that end without writing anything.
    EXPECT_EQ(second.allOfReadyPipe(), "") << "a refused start told it was ready";
    // stderr is read to its end before exitCode waits for the exit.
    const std::string errors = second.allOfStderr();
    EXPECT_EQ(second.exitCode(), 2);
    std::string message = GetParam().message;
    // "@LINK" and "@CONTROL" in the expected message stand for this test's actual paths, which are
    // only known at run time.
    for (const auto& [placeholder, path] : {std::pair{"@LINK", link}, std::pair{"@CONTROL", control}})
        if (const auto at = message.find(placeholder); at != std::string::npos)
            message.replace(at, std::string_view(placeholder).size(), path);
    EXPECT_NE(errors.find(message), std::string::npos) << errors;

    std::error_code error;
    // The error_code form keeps a missing link from throwing and reports it through the message
    // instead.
    EXPECT_EQ(std::filesystem::read_symlink(link, error), terminal) << error.message();
    expectServing(link, control);
    // In every case the second simulator leaves nothing at its own paths. symlink_status makes a
    // dangling link still count as existing.
    for (const auto& left : {otherLink, otherLink + ".lock", otherControl})
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(left))) << left << " was left behind";
    first.signal(SIGTERM);
    EXPECT_EQ(first.exitCode(), 0);
    // Only the first simulator's normal exit removes the link and the lock file.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_FALSE(std::filesystem::exists(link + ".lock")) << "the lock file stays behind";
}

INSTANTIATE_TEST_SUITE_P(
    SamePaths, SecondSimulator,
    ::testing::Values(SecondStartCase{"LinkAndControl", true, true,
                                      "tavrix-sensor-sim: --link: '@LINK' belongs to another running simulator"},
                      SecondStartCase{"LinkOnly", true, false, "belongs to another running simulator"},
                      SecondStartCase{"ControlOnly", false, true,
                                      "--control: '@CONTROL' is in use by another running server"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimProgram, ReplacesTheLinkOfASimulatorThatWasKilled) {
    const auto link = dir / "sensor";
    Program killed({"--link", link.string(), "--quiet"});
    const std::string gone = killed.firstLine();
    ASSERT_EQ(gone.rfind("/dev/pts/", 0), 0u) << gone;
    // SIGKILL gives the program no chance to clean up, and exitCode reports -1 because it did not
    // exit normally.
    killed.signal(SIGKILL);
    EXPECT_EQ(killed.exitCode(), -1);
    // What it leaves: its link, and its lock file that no one holds.
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    ASSERT_TRUE(std::filesystem::exists(dir / "sensor.lock"));

    // A new start on the same link takes it over, although the old link and lock file are still
    // there, and points the link at its own terminal.
    Program program({"--link", link.string(), "--quiet"});
    const std::string terminal = program.firstLine();
    ASSERT_EQ(terminal.rfind("/dev/pts/", 0), 0u) << terminal;
    EXPECT_EQ(std::filesystem::read_symlink(link), terminal);
    program.signal(SIGTERM);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_FALSE(std::filesystem::exists(dir / "sensor.lock"));
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // part of what stderr must say
};

class SimProgramRefuses : public SimProgram, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SimProgramRefuses, WithExitCode2AndAMessage) {
    // The regular file is made in every case. The final check shows that no refused start replaced
    // or removed it.
    std::ofstream(dir / "file") << "not a link\n";
    // "@FILE" stands for a regular file in the test's folder, "@DIR" for the folder.
    std::vector<std::string> args;
    for (const auto& a : GetParam().args)
        args.push_back(a == "@FILE" ? (dir / "file").string() : a == "@DIR" ? dir.string() : a);
    // Started without a ready pipe. Its stderr reaches end of file when the program exits.
    Program program(args);
    const std::string errors = program.allOfStderr();
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_NE(errors.find(GetParam().message), std::string::npos) << errors;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "file"));
}

// Bad options are refused. File problems name the option or the system's message, such as "Is a
// directory". Reading /dev/zero never ends, so the fields file is refused once it passes 1048576
// bytes. A regular file is refused both as a link and as a control socket.
INSTANTIATE_TEST_SUITE_P(
    BadInput, SimProgramRefuses,
    ::testing::Values(RefusedCase{"UnknownOption", {"--frobnicate"}, "--frobnicate"},
                      RefusedCase{"BadDelay", {"--delay", "x"}, "--delay"},
                      RefusedCase{"LinkOverARegularFile", {"--link", "@FILE"}, "not a symbolic link"},
                      RefusedCase{"FieldsFileWithoutFields", {"--fields", "@FILE"}, "--fields"},
                      RefusedCase{"MissingFieldsFile", {"--fields", "/nonexistent/fields.txt"}, "--fields"},
                      RefusedCase{"FieldsFileIsAFolder", {"--fields", "@DIR"}, "Is a directory"},
                      RefusedCase{"EndlessFieldsFile",
                                  {"--fields", "/dev/zero"},
                                  "--fields: cannot read '/dev/zero': it is larger than 1048576 bytes"},
                      RefusedCase{"ControlOverARegularFile", {"--control", "@FILE"}, "is not a socket"},
                      RefusedCase{"UnwritableImageFile", {"--image-out", "/nonexistent/image.bin"},
                                  "--image-out: cannot write '/nonexistent/image.bin'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace simulator
