// The real tavrix program on files and signals: interrupts (Ctrl-C,
// SIGTERM and SIGHUP alike) during backup, firmware and magnets --watch, output that
// cannot be written, the communications log's path, a full disk and a
// read-only demonstration file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "e2e_support.h"

namespace {

using namespace e2e;

// Gets are counted only after this release line, so any Get sent before the release is not
// counted.
constexpr const char* kReleaseLine = "TX: [Set][BE][A5][BA][A8][AE][TERM]";
// Names for the trace messages. Any signal other than SIGINT or SIGTERM shows as SIGHUP, which is
// the only other signal these tests send.
const char* signalName(int signal) { return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP"; }

// A watcher that sends `signals` one at a time: the first once `first` is on
// standard error, each further one once `next` has appeared one more time.
ErrorWatcher sendSignals(std::vector<int> signals, std::string first, std::string next = {}) {
    // The count lives in a shared_ptr so that every copy of the returned watcher sees how many
    // signals were already sent, without making the lambda mutable.
    auto sent = std::make_shared<std::size_t>(0);
    return [=](const std::string& err) {
        // Returning 0 sends no signal on this look at standard error.
        if (*sent >= signals.size()) return 0;
        const auto at = err.find(first);
        if (at == std::string::npos) return 0;
        // The nth further signal needs `next` to appear at least n times after `first`. With
        // {SIGINT, SIGINT} and next set to 'A second Ctrl-C abandons it', the second signal goes
        // once that line has appeared once.
        if (*sent > 0 && countOf(err.substr(at), next) < static_cast<int>(*sent)) return 0;
        return signals[(*sent)++];
    };
}

// Each of the three signals is tried with and without an existing file. Every run must exit 130,
// print one cancel message and send fewer than 27 Gets. The old file must be untouched or no file
// made, with no temporary file left in the folder.
TEST(TavrixFilesAndSignals, AnInterruptedBackupNeitherReplacesNorCreatesItsFile) {
    const struct {
        int signal;
        bool fileExists;
    } cases[] = {{SIGINT, true}, {SIGINT, false}, {SIGTERM, true}, {SIGTERM, false}, {SIGHUP, true}, {SIGHUP, false}};
    SimulatedSensor sensor({});
    ASSERT_TRUE(sensor.path().starts_with("/dev/pts/")) << sensor.path();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(signalName(c.signal)) + (c.fileExists ? ", existing file" : ", no file yet"));
        TempDir dir;
        const std::string file = c.fileExists ? dir.write("sensor.bak", "the last good backup") : dir.file("sensor.bak");
        // Interrupted after the third parameter field read.
        const RunResult r = tavrix({"-v", "--port", sensor.path(), "backup", file}, {},
                                   [&, sent = false](const std::string& err) mutable {
                                       // The signal is sent once, as soon as three Gets follow the
                                       // release line in the verbose log.
                                       const auto release = err.find(kReleaseLine);
                                       if (sent || release == std::string::npos ||
                                           countOf(err.substr(release), "TX: [Get]") < 3)
                                           return 0;
                                       sent = true;
                                       return c.signal;
                                   });
        EXPECT_EQ(r.exitCode, 130) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, "\ntavrix: backup cancelled after ")) << r.err;
        EXPECT_TRUE(contains(r.err, " of 27 fields: no file written; " + file +
                                        (c.fileExists ? " was left as it was\n" : " was not created\n")))
            << r.err;
        EXPECT_EQ(countOf(r.err, "cancelled"), 1) << r.err;
        EXPECT_LT(countOf(r.err, "TX: [Get]"), 27) << "reading went on after the interrupt";
        if (c.fileExists)
            EXPECT_EQ(readFile(file), "the last good backup");
        else
            EXPECT_FALSE(std::filesystem::exists(file));
        // Counts the folder's entries: 1 is the old backup itself, and 0 means nothing was made.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("")), std::filesystem::directory_iterator()),
                  c.fileExists ? 1 : 0)
            << "a temporary file was left";
    }
}

// Hexadecimal text of `frames` frames of 64 bytes after their length.
std::string firmwareText(int frames) {
    // Each frame is the length 00 40 (64) followed by 64 data bytes that vary with the frame. 8
    // frames therefore make 8 * (2 + 64) = 528 bytes.
    std::string text;
    for (int frame = 0; frame < frames; ++frame) {
        text += "00 40";
        for (int i = 0; i < 64; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", (frame + i) & 0xFF);
            text += hex;
        }
        text += "\n";
    }
    return text;
}

TEST(TavrixFilesAndSignals, AFirmwareDownloadFinishesAfterOneInterruptAndIsGivenUpAfterTwo) {
    const std::string kEnterBootloader = "TX: [Set][AF]";
    const std::string kLeft = "leaving the sensor in its bootloader without firmware until a new download";
    const std::string image = firmwareText(8);  // 528 bytes, over a second at 4800 baud
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalName(signal));
        TempDir dir;
        const std::string file = dir.write("image.hex", image);
        const std::string received = dir.file("received.bin");
        {
            SCOPED_TRACE("one interrupt: the download runs to its end");
            RunResult r;
            {
                // The sensor is scoped to this block, so it has ended before `received` is read.
                SimulatedSensor sensor({"--line-timing", "--bootloader-quiet", "5000", "--image-out", received});
                r = tavrix({"-v", "--port", sensor.path(), "firmware", file}, {}, sendSignals({signal}, kEnterBootloader));
            }
            // A single interrupt is put off until the download ends: exit 0, with all 528 bytes
            // received.
            EXPECT_EQ(r.exitCode, 0) << describe(r);
            EXPECT_TRUE(contains(r.err, "tavrix: interrupted: the firmware download (0 of 528 bytes sent, about 1 s "
                                        "left) is finished first. A second Ctrl-C abandons it, " + kLeft + ".\n"))
                << r.err;
            EXPECT_EQ(r.out, "firmware: 528 bytes accepted by the bootloader\n");
            EXPECT_EQ(readFile(received).size(), 528u);
        }
        {
            SCOPED_TRACE("two interrupts: the download is given up");
            RunResult r;
            {
                SimulatedSensor sensor({"--line-timing", "--bootloader-quiet", "5000", "--image-out", received});
                r = tavrix({"-v", "--port", sensor.path(), "firmware", file}, {},
                           sendSignals({signal, signal}, kEnterBootloader, "A second Ctrl-C abandons it"));
            }
            // The second interrupt, sent only after the tool's warning line, abandons the download
            // with exit 130 and no standard output.
            EXPECT_EQ(r.exitCode, 130) << describe(r);
            EXPECT_TRUE(contains(r.err, "tavrix: second interrupt: the firmware download is abandoned after 0 of 528 "
                                        "bytes, " + kLeft + "\n"))
                << r.err;
            EXPECT_EQ(r.out, "");
        }
    }
}

TEST(TavrixFilesAndSignals, MagnetWatchPrintsItsSpreadAtAnInterrupt) {
    SimulatedSensor sensor({"--magnet1", "12.345", "--magnet2", "987.654"});
    ASSERT_TRUE(sensor.path().starts_with("/dev/pts/")) << sensor.path();
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalName(signal));
        // After the first reading of both magnets (0x49 and 0x4A).
        const RunResult r = tavrix({"-v", "--port", sensor.path(), "magnets", "--watch", "--interval", "100"}, {},
                                   sendSignals({signal}, "TX: [Get][B5]"));
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_TRUE(r.out.starts_with("Magnet 1: 12.3450 mm  Magnet 2: 987.6540 mm\n")) << r.out;
        EXPECT_TRUE(r.out.ends_with("Spread over the last 60 s: Magnet 1: 0.0000 mm  Magnet 2: 0.0000 mm\n")) << r.out;
    }
}

// Runs the tool through the shell, for what a test cannot set up otherwise
// (standard output at /dev/full, a pipe without reader); "$T" is the tool.
RunResult throughShell(const std::string& script, const std::vector<std::string>& args = {}) {
    // The script is given to sh -c with the tool as $0, copied to T, and `args` as $1 onward.
    std::vector<std::string> all{"-c", "T=\"$0\"; " + script, TAVRIX_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram("/bin/sh", all);
}

// Each write to /dev/full fails with 'No space left on device', and the run must exit 1 rather
// than end as if its output were written. With standard error at /dev/full the message itself is
// lost, so err is empty.
TEST(TavrixFilesAndSignals, OutputThatCannotBeWrittenFailsTheRun) {
    TempDir dir;
    const std::string demo = dir.write("demo.txt", "1A:000003E8\r\n19:0001E240\r\n");
    const std::string full = ": No space left on device\n";
    const struct {
        const char* name;
        std::string script;
        int code;
        std::string err;
    } cases[] = {
        {"fields to a full disk", "\"$T\" fields >/dev/full", 1, "tavrix: cannot write to standard output" + full},
        {"read to a full disk", "\"$T\" --demo \"$1\" read 1A >/dev/full", 1,
         "tavrix: cannot write to standard output" + full},
        {"info to a full disk", "\"$T\" --demo \"$1\" info >/dev/full", 1, "tavrix: cannot write to standard output" + full},
        {"the log lines of -v to a full disk", "\"$T\" -v --demo \"$1\" read 1A 2>/dev/full", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = throughShell(c.script, {demo});
        EXPECT_EQ(r.exitCode, c.code) << describe(r);
        EXPECT_EQ(r.err, c.err);
    }
    // A pipe whose reader has gone: the reader closes its end, then lets the
    // tool start; the tool ends as the signal ends it.
    const std::string ready = dir.file("ready");
    // The fifo orders the two sides. The reader side closes its standard input and only then
    // writes to the fifo, which releases the tool. The tool's first write to the pipe then ends it
    // by SIGPIPE, which the shell reports as 141 = 128 + 13.
    const RunResult r = throughShell(
        "mkfifo \"$1\"; { read x <\"$1\"; \"$T\" fields; echo \"status $?\" >&2; } | { exec 0<&-; echo >\"$1\"; }",
        {ready});
    EXPECT_EQ(r.err, "status 141\n");
}

// Each unusable --log is refused with exit 2 before the sensor is touched. The log may not be the
// backup file being written or read, nor sit in a missing folder. The backup to make is never
// created, and the file to restore stays unchanged.
TEST(TavrixFilesAndSignals, ALogPathThatCannotBeUsedIsRefusedBeforeTheSensorIsTouched) {
    SimulatedSensor sensor({});
    ASSERT_TRUE(sensor.path().starts_with("/dev/pts/")) << sensor.path();
    TempDir dir;
    const std::string backup = dir.write("in.bak", "~~~TAVRIXANALOG_BACKUP_FILE~~~\r\n01:00000001\r\n");
    const std::string same = dir.file("same.bak");
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"the backup file to make", {"--log", same, "backup", same},
         "tavrix: --log " + same + " is the same file as the backup file " + same +
             ", which the log would replace; nothing was sent\n"},
        {"the file to restore", {"restore", backup, "--log", backup},
         "tavrix: --log " + backup + " is the same file as the backup file " + backup +
             ", which the log would replace; nothing was sent\n"},
        {"a missing folder", {"--log", "/missing/dir/log", "info"},
         "tavrix: cannot write the communications log to /missing/dir/log: No such file or directory (folder "
         "/missing/dir); nothing was sent\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = tavrix(with({"-v", "--port", sensor.path()}, c.args));
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        EXPECT_EQ(r.err, c.err) << "the sensor was touched";
        EXPECT_FALSE(std::filesystem::exists(same));
    }
    EXPECT_EQ(readFile(backup), "~~~TAVRIXANALOG_BACKUP_FILE~~~\r\n01:00000001\r\n");
}

TEST(TavrixFilesAndSignals, ABackupOntoAFullDiskIsRefusedBeforeTheSensorIsTouched) {
    // A small file system of its own, filled up, in a mount namespace of the
    // shell's (a user namespace too when the test is not run by root).
    const std::string unshare = "/usr/bin/unshare";
    // unshare -r maps the caller to root in a new user namespace, and -m gives a new mount
    // namespace. The test is skipped where that does not work.
    if (!std::filesystem::exists(unshare) || runProgram(unshare, {"-rm", "true"}).exitCode != 0)
        GTEST_SKIP() << "no mount namespace here";
    SimulatedSensor sensor({});
    ASSERT_TRUE(sensor.path().starts_with("/dev/pts/")) << sensor.path();
    TempDir dir;
    const std::string mount = dir.file("small");
    std::filesystem::create_directory(mount);
    const std::string log = dir.file("log.txt");
    // Inside, a 64 KiB tmpfs is mounted and filled by cat until the write fails, then exec
    // replaces the shell with the tool. $0 to $3 are the tool, the port, the mount point and the
    // log.
    const RunResult full = runProgram(
        unshare, {"-rm", "/bin/sh", "-c",
                             "mount -t tmpfs -o size=64k tmpfs \"$2\" && { cat /dev/zero >\"$2/filler\" 2>/dev/null; "
                             "exec \"$0\" --log \"$3\" --port \"$1\" backup \"$2/sensor.bak\"; }",
                             TAVRIX_TOOL, sensor.path(), mount, log});
    // Exit 2 with an empty log: the lack of space is found before anything is sent to the sensor.
    EXPECT_EQ(full.exitCode, 2) << describe(full);
    EXPECT_EQ(full.err, "tavrix: cannot write backup file " + mount + "/sensor.bak: No space left on device (folder " +
                            mount + ")\n");
    EXPECT_EQ(readFile(log), "") << "the sensor was touched";
}

// A demo file with mode 0444 is played as it is. Field 0x4A, absent from the file, reads FFFFFFFF,
// and the read-only notice appears once. A write still succeeds while leaving the file's text and
// mode as they were.
TEST(TavrixFilesAndSignals, AReadOnlyDemonstrationFileIsPlayedAsItIs) {
    TempDir dir;
    const std::string text = "1A:000003E8\r\n19:0001E240\r\n";
    const std::string demo = dir.write("demo.txt", text);
    ::chmod(demo.c_str(), 0444);
    const RunResult r = tavrix({"-v", "--demo", demo, "read", "1A", "4A"});
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.out, "1A:000003E8\n4A:FFFFFFFF\n");
    EXPECT_EQ(countOf(r.err, "read-only"), 1) << r.err;
    EXPECT_TRUE(contains(r.err, "tavrix: " + demo + " is read-only: it is played as it is")) << r.err;
    const RunResult write = tavrix({"--demo", demo, "write", "1A", "1200"});
    EXPECT_EQ(write.exitCode, 0) << describe(write);
    EXPECT_EQ(readFile(demo), text);
    struct stat st {};
    ASSERT_EQ(::stat(demo.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

}  // namespace
