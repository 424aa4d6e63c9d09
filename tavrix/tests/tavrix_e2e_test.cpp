// The real tavrix program against the real simulated sensor on a
// pseudo-terminal, and against demonstration files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;

// The line of `text` that holds `label`, or an empty text.
std::string lineWith(const std::string& text, const std::string& label) {
    // Returns the first matching line only, so a label that also appears on an earlier line would
    // pick that one.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (contains(line, label)) return line;
    return {};
}

// The cells of a table line: the texts between runs of two or more blanks.
std::vector<std::string> cells(const std::string& line) {
    // Single blanks stay inside a cell, so 'Output 1 Hardware Type' stays whole. Leading blanks
    // are skipped and trailing blanks give no empty cell. For '  Length   1000.0   mm' the result
    // is Length, 1000.0 and mm.
    std::vector<std::string> out;
    std::size_t at = line.find_first_not_of(' ');
    while (at != std::string::npos) {
        const auto gap = line.find("  ", at);
        out.push_back(line.substr(at, gap == std::string::npos ? std::string::npos : gap - at));
        at = gap == std::string::npos ? gap : line.find_first_not_of(' ', gap);
    }
    return out;
}

using Cells = std::vector<std::string>;

// Log lines of the stand-alone device show every byte after the first
// inverted: field 0x41 reads BE, field 0x44 BB, field 0x1A E5.
constexpr const char* kReleaseLine = "TX: [Set][BE][A5][BA][A8][AE][TERM]";
constexpr const char* kSaveLine = "TX: [Set][BB][FF][FF][FF][FF][TERM]";
// Sent repeatedly while bringing the sensor online; the silent-sensor test counts it.
constexpr const char* kProgrammingRequestLine = "TX: [Set][BF][AF][AD][B0][B8][TERM]";

}  // namespace

// All blocks share one simulated sensor, so a value written in one block is what a later block
// reads back.
TEST(TavrixEndToEnd, CommandsAgainstAWorkingSensor) {
    SimulatedSensor sensor({"--magnet1", "12.345", "--magnet2", "987.654"});
    ASSERT_TRUE(sensor.path().starts_with("/dev/pts/")) << "no terminal from the simulator: '" << sensor.path() << "'";
    const std::string& port = sensor.path();
    TempDir dir;

    {
        SCOPED_TRACE("online");
        const RunResult r = tavrix({"--port", port, "online"});
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(r.out, "online\n");
    }
    {
        SCOPED_TRACE("read by number and by name, in argument order");
        // Fields may be named by hex number, with or without 0x, or by name. Each answer prints
        // the two-digit field number and eight hex digits, as 1A holding 1000 = 0x3E8 and the
        // serial number 123456 = 0x1E240.
        const RunResult r = tavrix({"--port", port, "read", "1A", "Serial Number", "0x47"});
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(r.out, "1A:000003E8\n19:0001E240\n47:000000CB\n");
    }
    {
        SCOPED_TRACE("info");
        const RunResult r = tavrix({"--port", port, "info"});
        ASSERT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(cells(lineWith(r.out, "Output 1 Hardware Type")), (Cells{"Output 1 Hardware Type", "Current (20mA)"}));
        EXPECT_EQ(cells(lineWith(r.out, "Output 2 Configuration")), (Cells{"Output 2 Configuration", "Position - Magnet 2"}));
        EXPECT_EQ(cells(lineWith(r.out, "Serial Number")), (Cells{"Serial Number", "123456"}));
        EXPECT_EQ(cells(lineWith(r.out, "Length")), (Cells{"Length", "1000.0", "mm"}));
        EXPECT_EQ(cells(lineWith(r.out, "Gradient")), (Cells{"Gradient", "8.97527 (2830.00)", "uS/in (m/s)"}));
        EXPECT_EQ(cells(lineWith(r.out, "Cycle Time")), (Cells{"Cycle Time", "07D0", "hexadecimal"}));
        EXPECT_EQ(cells(lineWith(r.out, "Charge Pump Stages")), (Cells{"Charge Pump Stages", "1 Stage"}));
    }
    {
        SCOPED_TRACE("info in inches");
        const RunResult r = tavrix({"--port", port, "info", "--inches"});
        ASSERT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(cells(lineWith(r.out, "Length")), (Cells{"Length", "39.4", "in"}));
    }
    {
        SCOPED_TRACE("write, then read back without bringing online again");
        // -1 is written as 32-bit two's complement, so field 01 reads back FFFFFFFF; a successful
        // write prints nothing.
        const RunResult w = tavrix({"--port", port, "write", "1E", "0x1234", "Start Pos - Chan 1", "-1"});
        EXPECT_EQ(w.exitCode, 0) << describe(w);
        EXPECT_EQ(w.out, "");
        // --no-online skips bringing the sensor online, so this read relies on the sensor left
        // online by the write before.
        const RunResult r = tavrix({"--port", port, "--no-online", "read", "1E", "01"});
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(r.out, "1E:00001234\n01:FFFFFFFF\n");
    }
    {
        SCOPED_TRACE("save releases the sensor, then writes 0 to field 0x44");
        const std::string log = dir.file("save.log");
        // Save must send the release before the save request and end on an OK reply, and the log
        // uses plain newlines only.
        const RunResult r = tavrix({"--port", port, "--log", log, "save"});
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        const std::string text = readFile(log);
        const auto release = text.find(kReleaseLine);
        const auto save = text.find(kSaveLine);
        ASSERT_NE(release, std::string::npos) << text;
        ASSERT_NE(save, std::string::npos) << text;
        EXPECT_LT(release, save);
        EXPECT_TRUE(text.ends_with("RX: [OK][TERM]\n")) << text;
        EXPECT_FALSE(contains(text, "\r")) << text;
    }
    {
        SCOPED_TRACE("magnets");
        const RunResult r = tavrix({"--port", port, "magnets"});
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        // The positions come from the simulator's --magnet1 and --magnet2 and print with three
        // decimals.
        EXPECT_EQ(r.out, "Magnet 1: 12.345 mm\nMagnet 2: 987.654 mm\n");
    }
    {
        SCOPED_TRACE("verbose shows the line opened and the traffic");
        // Verbose output goes to stderr: the opened port, its line settings and each transmitted
        // frame.
        const RunResult r = tavrix({"-v", "--no-online", "--port", port, "read", "1A"});
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_TRUE(contains(r.err, "opened " + port)) << r.err;
        EXPECT_TRUE(contains(r.err, "4800 8N1, no flow control")) << r.err;
        EXPECT_TRUE(contains(r.err, "TX: [Get][E5][TERM]")) << r.err;
    }
    {
        SCOPED_TRACE("the port from TAVRIX_PORT");
        // With no --port, the port comes from TAVRIX_PORT in the environment.
        const RunResult r = tavrix({"--no-online", "read", "1A"}, {{"TAVRIX_PORT", port}});
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(r.out, "1A:000003E8\n");
    }
    {
        SCOPED_TRACE("an unknown field is refused before any exchange");
        const std::string log = dir.file("unknown.log");
        // 1A is valid but 1G is not, and the whole command is refused with exit code 2. The log
        // file is never created, showing that no port was opened.
        const RunResult r = tavrix({"--port", port, "--log", log, "read", "1A", "1G"});
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, "unknown field '1G'")) << r.err;
        EXPECT_FALSE(fs::exists(log));
    }
}

TEST(TavrixEndToEnd, RefusedAndInvalidRepliesNameTheFieldAndWhatHappened) {
    // The simulator refuses reads and writes of 1A and answers 1B with a malformed reply.
    SimulatedSensor sensor({"--refuse", "1A", "--malformed", "1B"});
    ASSERT_TRUE(sensor.path().starts_with("/dev/pts/")) << "no terminal from the simulator: '" << sensor.path() << "'";
    const std::string& port = sensor.path();
    TempDir dir;
    {
        SCOPED_TRACE("read stops at the refused field; the log is still written");
        const std::string log = dir.file("refused.log");
        // 19 is printed before the failure at 1A, and 1C is never asked for; exit code 1 marks a
        // sensor failure.
        const RunResult r = tavrix({"--port", port, "--log", log, "read", "19", "1A", "1C"});
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        EXPECT_EQ(r.out, "19:0001E240\n");
        EXPECT_TRUE(contains(r.err, "tavrix: reading field 0x1A (Measuring Length) failed: refused")) << r.err;
        // The log ends with the refused exchange, so it is written out even when the command
        // fails.
        EXPECT_TRUE(readFile(log).ends_with("TX: [Get][E5][TERM]\nRX: [NOK][TERM]\n")) << readFile(log);
    }
    {
        SCOPED_TRACE("write refused");
        const RunResult r = tavrix({"--port", port, "write", "1A", "5"});
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        EXPECT_TRUE(contains(r.err, "tavrix: writing field 0x1A (Measuring Length) failed: refused")) << r.err;
    }
    {
        SCOPED_TRACE("invalid reply");
        const RunResult r = tavrix({"--port", port, "read", "Scaling Factor"});
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        EXPECT_TRUE(contains(r.err, "tavrix: reading field 0x1B (Scaling Factor) failed: invalid reply")) << r.err;
    }
    {
        SCOPED_TRACE("info stops at the first field it cannot read and shows nothing");
        // info prints its tables only once every field is read, so a failure at 0x1A leaves stdout
        // empty.
        const RunResult r = tavrix({"--port", port, "info"});
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, "reading field 0x1A (Measuring Length) failed: refused")) << r.err;
    }
}

TEST(TavrixEndToEnd, ASilentSensorFailsWithExitCode1) {
    SimulatedSensor sensor({"--silent"});
    ASSERT_TRUE(sensor.path().starts_with("/dev/pts/")) << "no terminal from the simulator: '" << sensor.path() << "'";
    const std::string& port = sensor.path();
    TempDir dir;
    {
        SCOPED_TRACE("bring online: one attempt of seven programming-mode requests, logged after the failure");
        const std::string log = dir.file("online.log");
        // With --attempts 1 the tool sends seven programming-mode requests and gives up. The
        // release is never sent because the sensor never came online.
        const RunResult r = tavrix({"--port", port, "--attempts", "1", "--log", log, "online"});
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        EXPECT_TRUE(contains(r.err, "could not be brought online")) << r.err;
        EXPECT_TRUE(contains(r.err, "1 attempt")) << r.err;
        EXPECT_EQ(countOf(readFile(log), kProgrammingRequestLine), 7) << readFile(log);
        EXPECT_FALSE(contains(readFile(log), kReleaseLine));
    }
    {
        SCOPED_TRACE("read");
        const RunResult r = tavrix({"--port", port, "--no-online", "read", "1A"});
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, "tavrix: reading field 0x1A (Measuring Length) failed: no response")) << r.err;
    }
    {
        SCOPED_TRACE("magnets");
        // Both magnet fields are tried and both failures are reported, rather than stopping at the
        // first.
        const RunResult r = tavrix({"--port", port, "--no-online", "magnets"});
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, "reading field 0x49 (Magnet 1 Position) failed: no response")) << r.err;
        EXPECT_TRUE(contains(r.err, "reading field 0x4A (Magnet 2 Position) failed: no response")) << r.err;
    }
}

TEST(TavrixEndToEnd, ALineThatVanishesIsReportedAsLostNotAsASilentSensor) {
    // The simulator hangs up when the tool sends again after the third
    // answer (bring-online, the security release and the read of 0x19): the
    // request goes out, and the read of its reply fails with the line.
    SimulatedSensor sensor({"--gone-after", "3"});
    TempDir dir;
    const std::string log = dir.file("gone.log");
    const RunResult r = tavrix({"--port", sensor.path(), "--log", log, "read", "19", "1A"});
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_EQ(r.out, "19:0001E240\n");
    // The whole of stderr is this one line, reporting a lost line rather than no response.
    EXPECT_EQ(r.err, "tavrix: reading field 0x1A (Measuring Length) failed: the line was lost\n");
    EXPECT_TRUE(readFile(log).ends_with("TX: [Get][E5][TERM]\nError in ReadFile. Error = 5\n")) << readFile(log);
}

TEST(TavrixEndToEnd, AnOptionOrParameterGivenTwiceIsRefusedBeforeTheSensorIsTouched) {
    SimulatedSensor sensor({});
    TempDir dir;
    const std::string log = dir.file("twice.log");
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"an access code", {"--port", sensor.path(), "factory-store", "--code", "wrong", "--code", "QUIETLAKE", "--yes"},
         "tavrix: --code is given twice: give it once\n"},
        {"a port", {"--port", "COM1", "--port", sensor.path(), "info"},
         "is given twice ('COM1' and '"},
        {"a factory parameter", {"--port", sensor.path(), "factory", "set", "length", "100", "length", "200"},
         "tavrix: factory set names Length twice ('length' and 'length'): give each parameter once\n"},
    };
    // The port case matches only the start of its message, because the second path is the
    // simulator's terminal, which differs from run to run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // --log is put in front of every case, so a created log file would show that the port was
        // opened.
        const RunResult r = tavrix(with({"--log", log}, c.args));
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        EXPECT_FALSE(fs::exists(log)) << "the port was opened";
    }
    // The sensor still answers normally after the refused runs.
    EXPECT_EQ(tavrix({"--port", sensor.path(), "read", "1A"}).out, "1A:000003E8\n");
}

TEST(TavrixEndToEnd, APortThatCannotBeOpenedGivesExitCode3) {
    const RunResult r = tavrix({"--port", "/dev/nonexistent", "online"});
    EXPECT_EQ(r.exitCode, 3) << describe(r);
    // Exit code 3 marks a port that could not be opened, with strerror's reason.
    EXPECT_TRUE(contains(r.err, "cannot open port /dev/nonexistent: No such file or directory")) << r.err;
}

TEST(TavrixEndToEnd, WhatIsNotASerialPortIsRefusedAsSuch) {
    TempDir dir;
    // /dev/null and an ordinary file both exist but are not terminals, and both are refused with
    // exit code 3.
    for (const std::string& path : {std::string("/dev/null"), dir.write("plain.txt", "text")}) {
        SCOPED_TRACE(path);
        const RunResult r = tavrix({"--port", path, "online"});
        EXPECT_EQ(r.exitCode, 3) << describe(r);
        EXPECT_TRUE(r.err.starts_with("tavrix: cannot open port " + path + ": not a serial port\n")) << r.err;
    }
    // The terminal the tool runs in, named by its path: refused, and its
    // settings (speed, echo) as they were.
    const RunResult own = runProgram(
        "/bin/sh",
        {"-c", "before=$(stty -g); \"$0\" --port \"$(tty)\" online; code=$?; "
               "[ \"$(stty -g)\" = \"$before\" ] && echo unchanged; exit $code",
         TAVRIX_TOOL},
        {}, 60000, {}, std::string());
    // The shell saves the terminal settings with stty -g and runs the tool ($0, set to
    // TAVRIX_TOOL) on its own terminal. It prints 'unchanged' only if the settings match
    // afterwards, then exits with the tool's code.
    EXPECT_EQ(own.exitCode, 3) << describe(own);
    EXPECT_EQ(own.out, "unchanged\n");
    EXPECT_TRUE(contains(own.err, ": not a serial port\n")) << own.err;
}

TEST(TavrixEndToEnd, ARelativePortIsTakenFromTheCurrentFolder) {
    TempDir dir;
    // --link gives the simulated terminal a second path, 'sensor' inside dir.
    SimulatedSensor sensor({"--link", dir.file("sensor")});
    ASSERT_TRUE(sensor.path().starts_with("/dev/pts/")) << sensor.path();
    // The shell changes into dir ($1) and execs the tool ($0) with the relative port ./sensor,
    // which must resolve against that folder.
    const RunResult r =
        runProgram("/bin/sh", {"-c", "cd \"$1\" && exec \"$0\" --port ./sensor read 1A", TAVRIX_TOOL, dir.file("")});
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.out, "1A:000003E8\n");
}

TEST(TavrixEndToEnd, AFileNameIsEchoedWithItsControlCharactersEscaped) {
    TempDir dir;
    // restore checks its backup file before opening COM1, so a missing file fails with exit code
    // 2. The name's newline and escape byte are echoed as \x0A and \x1B.
    const RunResult r = tavrix({"--port", "COM1", "restore", dir.file("new\nline\x1B[31m.bak")});
    EXPECT_EQ(r.exitCode, 2) << describe(r);
    EXPECT_EQ(r.err, "tavrix: cannot read backup file " + dir.file("new\\x0Aline\\x1B[31m.bak") +
                         ": No such file or directory\n");
}

TEST(TavrixEndToEnd, ABusyPortNamesTheProgramThatHoldsIt) {
    SimulatedSensor sensor({});
    // The test opens the simulator's terminal itself and takes an exclusive non-blocking flock, so
    // the tool finds the port held by this very process.
    const int held = ::open(sensor.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const RunResult r = tavrix({"--port", sensor.path(), "online"});
    ::close(held);
    EXPECT_EQ(r.exitCode, 3) << describe(r);
    // The holder is named by this test binary's process name and its getpid.
    EXPECT_TRUE(contains(r.err, "The port is held by tavrix_tool_e2e_tests (process " + std::to_string(::getpid()) + ")"))
        << r.err;
    EXPECT_TRUE(contains(r.err, "another program holds the port")) << r.err;
}

TEST(TavrixEndToEnd, ADemonstrationFileStandsInForTheSensor) {
    TempDir dir;
    const std::string demo = dir.file("demo.txt");
    // The demo lines use CRLF endings and hold only 1A and 19.
    std::ofstream(demo, std::ios::binary) << "1A:000003E8\r\n19:0001E240\r\n";
    const std::string log = dir.file("demo.log");

    // 4A is not in the file, so its read gives FFFFFFFF and is appended to the file. The security
    // release written while bringing the sensor online is appended as well.
    const RunResult r = tavrix({"--demo", demo, "--log", log, "read", "1A", "4A"});
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.out, "1A:000003E8\n4A:FFFFFFFF\n");
    const std::string file = readFile(demo);
    EXPECT_TRUE(file.starts_with("1A:000003E8\r\n19:0001E240\r\n")) << file;
    EXPECT_TRUE(contains(file, "41:5A455751\r\n")) << file;  // the security release, as a demo write
    EXPECT_TRUE(file.ends_with("4A:FFFFFFFF\r\n")) << file;
    EXPECT_TRUE(contains(readFile(log), "Demo Mode Read: 4A:FFFFFFFF\n")) << readFile(log);

    // A missing demo file is treated like a port that cannot be opened: exit code 3.
    const RunResult missing = tavrix({"--demo", dir.file("missing.txt"), "read", "1A"});
    EXPECT_EQ(missing.exitCode, 3) << describe(missing);
    EXPECT_TRUE(contains(missing.err, "missing.txt: No such file or directory")) << missing.err;
}

TEST(TavrixEndToEnd, FieldsListsTheCatalogueWithoutASensor) {
    // fields needs no port; each line gives a field's number, name and kind.
    const RunResult r = tavrix({"fields"});
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(cells(lineWith(r.out, "Measuring Length")), (Cells{"1A", "Measuring Length", "parameter"}));
    EXPECT_EQ(cells(lineWith(r.out, "Magnet 2 Position")), (Cells{"4A", "Magnet 2 Position", "live reading"}));
    EXPECT_EQ(cells(lineWith(r.out, "Save EEPROM to User Space")), (Cells{"44", "Save EEPROM to User Space", "command"}));
}
