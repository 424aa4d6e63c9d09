// backup, restore and firmware of the real tavrix program against the real
// simulated sensor on a pseudo-terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>

#include "e2e_support.h"

namespace {

using namespace e2e;
using Bytes = std::vector<uint8_t>;

// The first line of every backup file; the tests build files as this header, CRLF, then
// fieldLines("\r\n"), and the tool quotes it when a first line differs.
const std::string kHeader = "~~~TAVRIXANALOG_BACKUP_FILE~~~";
// The parameter fields a backup holds, in its order.
const std::vector<std::string> kBackupFields = {"01", "02", "03", "04", "05", "06", "07", "08", "09",
                                                "0A", "0B", "0D", "0E", "0F", "10", "11", "12", "13",
                                                "14", "15", "16", "17", "1A", "1B", "1C", "1D", "1E"};

// One "FF:VVVVVVVV" line per backup field (from the `first` of them on),
// with a value of its own that no sensor has by default (another for another
// `base`), each ended by `lineEnd`.
std::string fieldLines(const std::string& lineEnd, unsigned base = 0xA5000000, std::size_t first = 0) {
    // Builds the lines in kBackupFields order, so a read of those fields in the same order prints
    // the same text when lineEnd is "\n".
    std::string text;
    // value starts at base plus one step per skipped field and is advanced before each line, so
    // field i gets base + (i + 1) * 0x01010101: with the default base, 0x05 (index 4) gets
    // 0xAA050505 and 0x1E (index 26) gets 0xC01B1B1B, the values the verify test expects.
    unsigned value = base + 0x01010101 * static_cast<unsigned>(first);
    // Starting at `first` gives the tail of the full list for the same base, which the
    // partial-restore test joins to the head of a list with another base.
    for (std::size_t i = first; i < kBackupFields.size(); ++i) {
        const std::string& f = kBackupFields[i];
        // "FF:VVVVVVVV" is 11 characters plus the terminating zero, within the 16 bytes.
        char line[16];
        std::snprintf(line, sizeof line, "%s:%08X", f.c_str(), value += 0x01010101);
        text += line + lineEnd;
    }
    return text;
}

// The lines of the stand-alone device's log (see tavrix_e2e_test.cpp).
constexpr const char* kSaveLine = "TX: [Set][BB][FF][FF][FF][FF][TERM]";
// The release request as the log shows it; the interrupt tests count Sets from its first
// appearance on standard error.
constexpr const char* kReleaseLine = "TX: [Set][BE][A5][BA][A8][AE][TERM]";

// A backup of a preloaded source, then a restore into a default target, moves all 27 values,
// checked in the file and then by reading the target.
TEST(TavrixTransferEndToEnd, SettingsGoFromOneSensorIntoAnother) {
    TempDir dir;
    // The backup uses CRLF line ends, while the simulator's field file on the next line uses LF;
    // the values are the same either way.
    const std::string expectedBackup = kHeader + "\r\n" + fieldLines("\r\n");
    SimulatedSensor source({"--fields", dir.write("source-fields.txt", fieldLines("\n"))});
    SimulatedSensor target({});
    ASSERT_TRUE(source.path().starts_with("/dev/pts/")) << source.path();
    ASSERT_TRUE(target.path().starts_with("/dev/pts/")) << target.path();
    const std::string file = dir.file("sensor.bak");

    const RunResult backup = tavrix({"--port", source.path(), "backup", file});
    ASSERT_EQ(backup.exitCode, 0) << describe(backup);
    EXPECT_EQ(backup.out, "backup complete: 27 fields saved to " + file + "\n");
    EXPECT_EQ(backup.err, "") << "no progress bar when stderr is not a terminal";
    // The backup file must match byte for byte, header and line ends included.
    EXPECT_EQ(readFile(file), expectedBackup);

    const RunResult restore = tavrix({"--port", target.path(), "restore", file});
    ASSERT_EQ(restore.exitCode, 0) << describe(restore);
    EXPECT_EQ(restore.out, "restore complete: 27 fields written and stored\n");

    // The restore left the sensor online: no power cycle can happen on a
    // pseudo-terminal, so what it holds now is what it stored.
    std::vector<std::string> readArgs{"--no-online", "--port", target.path(), "read"};
    // Reads the fields in backup order, so the output lines line up with fieldLines("\n") exactly.
    readArgs.insert(readArgs.end(), kBackupFields.begin(), kBackupFields.end());
    const RunResult read = tavrix(readArgs);
    ASSERT_EQ(read.exitCode, 0) << describe(read);
    // The target started with default values, so equal lines here show that each of the 27 values
    // came from the source through the file.
    EXPECT_EQ(read.out, fieldLines("\n"));
}

// The simulator writes the bytes it received to a file, which must equal the image: 4 frames of 2
// length bytes and 64 data bytes make the 264 bytes the tool reports.
TEST(TavrixTransferEndToEnd, FirmwareReachesTheBootloaderWhole) {
    TempDir dir;
    // Four frames of 64 bytes after their length, as hexadecimal text of 16
    // bytes a line.
    Bytes image;
    for (int frame = 0; frame < 4; ++frame) {
        // The two bytes before each frame give its length, 0x00 0x40 being 64, high byte first as
        // the damaged-firmware case below also reads it.
        image.insert(image.end(), {0x00, 0x40});
        // Data bytes count on across frames, 0 to 255, so a lost, repeated or reordered byte shows
        // in the comparison.
        for (int i = 0; i < 64; ++i) image.push_back(static_cast<uint8_t>(frame * 64 + i));
    }
    std::string text;
    for (std::size_t i = 0; i < image.size(); ++i) {
        char hex[4];
        // Each byte takes two hex digits and a separator, a newline after every sixteenth byte (i
        // % 16 == 15) and a space otherwise; hex holds those three characters and the zero.
        std::snprintf(hex, sizeof hex, "%02X%c", image[i], i % 16 == 15 ? '\n' : ' ');
        text += hex;
    }
    const std::string received = dir.file("received.bin");
    {
        SimulatedSensor sensor({"--image-out", received});
        ASSERT_TRUE(sensor.path().starts_with("/dev/pts/")) << sensor.path();
        const RunResult r = tavrix({"--port", sensor.path(), "firmware", dir.write("image.hex", text)});
        ASSERT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(r.out, "firmware: 264 bytes accepted by the bootloader\n");
    }  // the simulator writes the image it received as it ends
    // Read only after the block above has closed, since the simulator writes the received image as
    // it ends.
    const std::string bytes = readFile(received);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), image);
}

// Whether the Set of 0x50 is refused or unanswered, the tool must stop with exit 1 and send no
// byte of the image.
TEST(TavrixTransferEndToEnd, ASensorThatDoesNotEnterItsBootloaderGetsNoImage) {
    TempDir dir;
    // A two-frame image of 3 bytes and 1 byte, which must never be sent.
    const std::string image = dir.write("image.hex", "00 03 AA BB CC\n00 01 DD\n");
    const struct {
        const char* name;
        std::vector<std::string> faults;
        const char* what;
    } cases[] = {{"refused", {"--refuse", "50"}, "refused"},
                 {"unanswered", {"--silent-fields", "50"}, "no response"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string received = dir.file(std::string(c.name) + ".bin");
        const std::string log = dir.file(std::string(c.name) + ".log");
        {
            SimulatedSensor sensor(with(c.faults, {"--image-out", received}));
            const RunResult r = tavrix({"--port", sensor.path(), "--log", log, "firmware", image});
            EXPECT_EQ(r.exitCode, 1) << describe(r);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, std::string("tavrix: the sensor did not enter its bootloader: writing field 0x50 (Enter "
                                         "Bootloader) failed: ") +
                                 c.what + "; no image byte was sent\n");
        }
        // The last Set in the log must be the bootloader request, so nothing else was written
        // after it failed.
        const std::vector<std::string> sets = setsInLog(readFile(log));
        ASSERT_FALSE(sets.empty());
        EXPECT_EQ(sets.back(), "AF") << "the enter-bootloader command (0x50) is the last Set";
        // The simulator writes what it received into this file, which must stay empty.
        EXPECT_EQ(readFile(received), "") << "the sensor received image bytes";
    }
}

// Each case names an unusable file; every one must end with exit 2 and its message before the port
// is used, which an empty communications log shows.
TEST(TavrixTransferEndToEnd, UnusableFilesAreRefusedWithExitCode2BeforeAnythingIsSent) {
    TempDir dir;
    SimulatedSensor sensor({});
    ASSERT_TRUE(sensor.path().starts_with("/dev/pts/")) << sensor.path();
    // A folder at the path where the backup file should go.
    std::filesystem::create_directory(dir.file("folder"));
    const std::string kept = dir.write("kept.bak", kHeader + "\r\n");
    // Leaves only the owner's read permission, so a backup onto it is refused as read-only.
    std::filesystem::permissions(kept, std::filesystem::perms::owner_read);
    const std::string fifo = dir.file("fifo");
    // Opening a FIFO for reading blocks until a writer appears, so the restore and firmware cases
    // need the tool to refuse it by its type rather than wait for data.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", dir.file("null.bak"));
    // A link that points at itself, so resolving it fails with too many levels of symbolic links.
    std::filesystem::create_symlink("loop.bak", dir.file("loop.bak"));
    // A link into the missing folder "gone", which the message names as the folder.
    std::filesystem::create_symlink(dir.file("gone/sensor.bak"), dir.file("dangling.bak"));
    // A single name of 304 characters, beyond what common Linux file systems allow for one name,
    // so the tool reports File name too long.
    const std::string longName = dir.file(std::string(300, 'n') + ".bak");
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"restore of a file that is not a backup", {"restore", dir.write("notes.txt", "shopping list\n")},
         "tavrix: " + dir.file("notes.txt") + " is not a backup file: its first line 'shopping list' is not " + kHeader},
        {"restore of a missing file", {"restore", dir.file("missing.bak")},
         "tavrix: cannot read backup file " + dir.file("missing.bak") + ": No such file or directory"},
        {"backup into a missing folder", {"backup", dir.file("missing/sensor.bak")},
         "tavrix: cannot write backup file " + dir.file("missing/sensor.bak") + ": No such file or directory (folder " +
             dir.file("missing") + ")"},
        {"backup onto a folder", {"backup", dir.file("folder")},
         "tavrix: cannot write backup file " + dir.file("folder") + ": it is a folder"},
        {"backup onto a read-only file", {"backup", kept},
         "tavrix: cannot write backup file " + kept + ": it is read-only"},
        {"backup onto a link to /dev/null", {"backup", dir.file("null.bak")},
         "tavrix: cannot write backup file " + dir.file("null.bak") + ": it is not a regular file (it leads to /dev/null)"},
        {"backup onto a looping link", {"backup", dir.file("loop.bak")},
         "tavrix: cannot write backup file " + dir.file("loop.bak") + ": Too many levels of symbolic links"},
        {"backup onto a dangling link", {"backup", dir.file("dangling.bak")},
         "tavrix: cannot write backup file " + dir.file("dangling.bak") + ": No such file or directory (folder " +
             dir.file("gone") + ")"},
        {"backup to a name of 300 characters", {"backup", longName},
         "tavrix: cannot write backup file " + longName + ": File name too long"},
        {"restore from a FIFO, never waited on", {"restore", fifo},
         "tavrix: cannot read backup file " + fifo + ": it is a pipe (FIFO), not a regular file"},
        {"firmware from a FIFO, never waited on", {"firmware", fifo},
         "tavrix: " + fifo + " is not a usable firmware file: it is a pipe (FIFO), not a regular file; nothing was sent"},
        {"restore of a file naming a field twice",
         {"restore", dir.write("twice.bak", kHeader + "\r\n01:00000001\r\n05:00000002\r\n1A:000003E8\r\n05:00000003\r\n")},
         "tavrix: " + dir.file("twice.bak") +
             " is not a backup file: line 5 '05:00000003': field 0x05 (DAC Gain - Chan 1) appears twice, in lines 3 "
             "and 5"},
        {"restore of a file with a line of binary junk", {"restore", dir.write("junk.bak", kHeader + "\r\n1A:\x1B]0;\x07\xFE\r\n")},
         "tavrix: " + dir.file("junk.bak") + " is not a backup file: line 2 '1A:\\x1B]0;\\x07\\xFE' is not FF:VVVVVVVV "
         "(two hexadecimal digits, a colon, eight hexadecimal digits)"},
        {"firmware with a stray character between frames",
         {"firmware", dir.write("stray.hex", "00 03 AA BB CC\n00 01 DD\n. 00 01 EE\n00 01 FF\n")},
         "tavrix: " + dir.file("stray.hex") +
             " is not a usable firmware file: line 3, column 1 ('.') is neither a hexadecimal digit nor white space "
             "(after 8 bytes): a firmware file holds nothing but hexadecimal byte values; nothing was sent"},
        {"firmware with a digit lost in a line of frames run together",
         {"firmware", dir.write("lost-digit.hex", "0003AABBCC\n0001DD\n0003EEFF1\n0001FF\n")},
         "tavrix: " + dir.file("lost-digit.hex") +
             " is not a usable firmware file: line 3, column 1: an odd number of hexadecimal digits (a digit is "
             "missing); nothing was sent"},
        {"damaged firmware", {"firmware", dir.write("damaged.hex", "00 40 01 02 03\n")},
         "tavrix: " + dir.file("damaged.hex") +
             " is not a usable firmware file: the frame at offset 0 announces 64 bytes, but the image ends 3 bytes "
             "later; nothing was sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = dir.file("log.txt");
        // The log sits at the same path in each case; an empty log after a run shows that run sent
        // nothing.
        std::vector<std::string> args{"--port", sensor.path(), "--log", log};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = tavrix(args);
        EXPECT_EQ(r.exitCode, 2) << describe(r);
        // The whole of standard error is compared, so no line may appear beside the message.
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_EQ(readFile(log), "") << "the sensor was touched";
    }
}

// A restore from a file lacking 14 fields is refused with exit 2 unless --partial is given; with
// it the missing fields are written with the values the sensor already holds.
TEST(TavrixTransferEndToEnd, ACutShortBackupIsRefusedUnlessPartialKeepsTheSensorsOwnValues) {
    TempDir dir;
    // The sensor's own values differ from the file's.
    SimulatedSensor sensor({"--fields", dir.write("own-fields.txt", fieldLines("\n", 0x3C000000))});
    ASSERT_TRUE(sensor.path().starts_with("/dev/pts/")) << sensor.path();
    // 200 bytes: the header and the lines of fields 01 to 0E, the last one
    // without its LF; fields 0F to 17 and 1A to 1E are missing.
    const std::string file = dir.write("cut.bak", (kHeader + "\r\n" + fieldLines("\r\n")).substr(0, 200));
    const std::string log = dir.file("log.txt");

    const RunResult refused = tavrix({"--port", sensor.path(), "--log", log, "restore", file});
    EXPECT_EQ(refused.exitCode, 2) << describe(refused);
    // The message starts with the first missing field and goes on to name the others; the loop
    // below checks some of them, the last together with the closing words.
    EXPECT_TRUE(refused.err.starts_with("tavrix: " + file + " lacks 14 of the 27 fields of a backup: 0x0F (Scaling - Chan 2), "))
        << refused.err;
    for (const char* named : {"0x17 (Error Output Global - Chan 2)", "0x1A (Measuring Length)", "0x1C (Cycle Time)",
                              "0x1D (Global Configuration)", "0x1E (Offset); nothing was sent"})
        EXPECT_TRUE(contains(refused.err, named)) << named << " in " << refused.err;
    EXPECT_EQ(readFile(log), "") << "the sensor was touched";

    const RunResult partial = tavrix({"--port", sensor.path(), "restore", "--partial", file});
    ASSERT_EQ(partial.exitCode, 0) << describe(partial);
    EXPECT_EQ(partial.out, "restore complete: 27 fields written and stored (14 of them, missing from " + file +
                               ", with the sensor's own values)\n");
    std::vector<std::string> readArgs{"--no-online", "--port", sensor.path(), "read"};
    readArgs.insert(readArgs.end(), kBackupFields.begin(), kBackupFields.end());
    const RunResult read = tavrix(readArgs);
    ASSERT_EQ(read.exitCode, 0) << describe(read);
    // Each "FF:VVVVVVVV\n" line is 12 characters, so 13 * 12 keeps the file's 13 fields; the other
    // 14 continue from index 13 with the sensor's own base.
    const std::string fromFile = fieldLines("\n").substr(0, 13 * 12);
    EXPECT_EQ(read.out, fromFile + fieldLines("\n", 0x3C000000, 13));
}

// Field 0x02 is the second in backup order, so its refusal stops the restore after the one field
// written, and no store follows.
TEST(TavrixTransferEndToEnd, ARefusedFieldStopsTheRestoreWithExitCode1NamingIt) {
    TempDir dir;
    SimulatedSensor sensor({"--refuse", "02"});
    ASSERT_TRUE(sensor.path().starts_with("/dev/pts/")) << sensor.path();
    const RunResult r = tavrix({"--port", sensor.path(), "restore", dir.write("in.bak", kHeader + "\r\n" + fieldLines("\r\n"))});
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "tavrix: writing field 0x02 (End Pos - Chan 1) failed: refused\n"
              "tavrix: restore stopped after 1 of 27 fields: nothing was stored\n");
}

// For each signal, an interrupt after three parameter Sets must stop the restore, store what was
// written and end with exit 130.
TEST(TavrixTransferEndToEnd, AnInterruptedRestoreStoresWhatItWroteAndExitsWith130) {
    // SIGTERM and SIGHUP are taken as Ctrl-C is.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        SimulatedSensor sensor({});
        ASSERT_TRUE(sensor.path().starts_with("/dev/pts/")) << sensor.path();
        const std::string file = dir.write("in.bak", kHeader + "\r\n" + fieldLines("\r\n"));
        // Interrupted once three parameter fields have gone out after the release.
        bool sent = false;
        // The watcher is given standard error so far, where -v puts the TX lines, and returns the
        // signal to send, 0 for none.
        const RunResult r = tavrix({"-v", "--port", sensor.path(), "restore", file}, {}, [&](const std::string& err) {
            const auto release = err.find(kReleaseLine);
            // The release line is itself a Set, so four Sets from it on means the release plus
            // three parameter fields.
            if (sent || release == std::string::npos || countOf(err.substr(release), "TX: [Set]") < 4) return 0;
            sent = true;  // one interrupt: a second one ends the tool at once
            return signal;
        });
        EXPECT_EQ(r.exitCode, 130) << describe(r);
        // Cut before the last acknowledgement, so the text ends with the save line and the start
        // of the tool's message, as checked next.
        const std::string traffic = r.err.substr(0, r.err.rfind("RX: [OK][TERM]"));
        ASSERT_TRUE(contains(traffic, kSaveLine)) << r.err;
        EXPECT_EQ(traffic.substr(traffic.rfind("TX: ")), std::string(kSaveLine) + "\ntavrix: ") << "the save comes last";
        const int parameterSets = countOf(traffic, "TX: [Set]") - 3;  // less programming mode, release, save
        // At least the three fields sent before the signal; at most 8 allows a few more Sets
        // before the tool took it, but not the rest of the 27.
        EXPECT_GE(parameterSets, 3);
        EXPECT_LE(parameterSets, 8) << "the restore went on after the interrupt";
        const std::string written = std::to_string(parameterSets);
        // The count in the message must equal the parameter Sets counted in the traffic.
        EXPECT_TRUE(contains(r.err, "tavrix: restore cancelled after " + written + " of 27 fields: the " + written +
                                        " fields written were stored\n"))
            << r.err;
    }
}

// Like the interrupt test, but the watcher returns kHangUp; the messages that standard error could
// no longer take must end up in the log file.
TEST(TavrixTransferEndToEnd, AfterAHangUpARestoreStoresWhatItWroteAndTheLogFileTellsIt) {
    TempDir dir;
    SimulatedSensor sensor({});
    ASSERT_TRUE(sensor.path().starts_with("/dev/pts/")) << sensor.path();
    const std::string file = dir.write("in.bak", kHeader + "\r\n" + fieldLines("\r\n"));
    const std::string log = dir.file("log.txt");
    // The terminal goes once three parameter fields have gone out after the
    // release: standard output and error with it, and SIGHUP comes.
    bool sent = false;
    const RunResult r = tavrix({"-v", "--port", sensor.path(), "--log", log, "restore", file}, {},
                               [&](const std::string& err) {
                                   const auto release = err.find(kReleaseLine);
                                   if (sent || release == std::string::npos ||
                                       countOf(err.substr(release), "TX: [Set]") < 4)
                                       return 0;
                                   sent = true;
                                   return kHangUp;
                               });
    EXPECT_EQ(r.exitCode, 130) << "a write to the pipes that went must not end the tool: " << describe(r);
    const std::string saved = readFile(log);
    // The log file holds the traffic, then this heading, then the messages; the traffic is cut at
    // the heading.
    const auto unshown = saved.find("\nMessages that standard error did not take:\n");
    ASSERT_NE(unshown, std::string::npos) << saved;
    const std::string traffic = saved.substr(0, unshown);
    // Here the save's acknowledgement is inside the cut, so the traffic ends with the save line
    // and its OK.
    EXPECT_EQ(traffic.substr(traffic.rfind("TX: ")), std::string(kSaveLine) + "\nRX: [OK][TERM]")
        << "the save comes last";
    const int written = countOf(traffic, "TX: [Set]") - 3;  // less programming mode, release, save
    // Only an upper bound: fewer than 27 parameter Sets shows the restore stopped before its end.
    EXPECT_LT(written, 27) << "the restore went on after the hang-up";
    // The cancel message must be the last thing in the log, with the same count as the Sets.
    EXPECT_TRUE(saved.ends_with("tavrix: restore cancelled after " + std::to_string(written) + " of 27 fields: the " +
                                std::to_string(written) + " fields written were stored\n"))
        << saved;
}

}  // namespace

// Verify reads the fields back after the restore and names each one that differs, with the file's
// value and the sensor's.
TEST(TavrixTransferEndToEnd, RestoreVerifyNamesEveryFieldTheSensorDidNotTakeWithBothValues) {
    TempDir dir;
    const std::string file = dir.write("in.bak", kHeader + "\r\n" + fieldLines("\r\n"));
    {
        SCOPED_TRACE("a sensor that takes every field");
        SimulatedSensor sensor({});
        const RunResult r = tavrix({"--port", sensor.path(), "restore", "--verify", file});
        EXPECT_EQ(r.exitCode, 0) << describe(r);
        EXPECT_EQ(r.out, "restore complete: 27 fields written and stored\n"
                         "verify: the sensor holds the values of " + file + " in the 27 fields compared\n");
    }
    // A sensor that acknowledges the Sets of 0x05 and 0x1E but keeps its own
    // values (a DAC gain of 0x00010000 and an offset of 0).
    SimulatedSensor keeps({"--keep", "05,1E"});
    {
        SCOPED_TRACE("a sensor that keeps two fields");
        // --verify after the file name is taken as it is before it.
        const RunResult r = tavrix({"--port", keeps.path(), "restore", file, "--verify"});
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        // 0xAA050505 and 0xC01B1B1B are what fieldLines gives 0x05 and 0x1E; the simulator kept
        // 0x00010000 and 0 in them.
        EXPECT_EQ(r.err, "tavrix: after the restore the sensor holds other values than " + file + " in 2 of 27 fields:\n"
                         "tavrix:   field 0x05 (DAC Gain - Chan 1): file 0xAA050505, sensor 0x00010000\n"
                         "tavrix:   field 0x1E (Offset): file 0xC01B1B1B, sensor 0x00000000\n");
    }
    {
        SCOPED_TRACE("a partial file: the fields it lacks are not compared");
        // The header and the lines of fields 01 to 0E: 0x1E is not among them.
        const std::string cut = dir.write("cut.bak", (kHeader + "\r\n" + fieldLines("\r\n")).substr(0, 200));
        // Reuses the sensor that keeps 0x05 and 0x1E; only the 13 fields in the cut file are
        // compared, so 0x1E is left out.
        const RunResult r = tavrix({"--port", keeps.path(), "restore", "--partial", "--verify", cut});
        EXPECT_EQ(r.exitCode, 1) << describe(r);
        EXPECT_EQ(r.err, "tavrix: after the restore the sensor holds other values than " + cut + " in 1 of 13 fields:\n"
                         "tavrix:   field 0x05 (DAC Gain - Chan 1): file 0xAA050505, sensor 0x00010000\n");
    }
}
