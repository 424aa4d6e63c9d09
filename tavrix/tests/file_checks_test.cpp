// The checks of backup and firmware files that run before the sensor is touched.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <map>
#include <optional>

#include "backup_file.h"
#include "input_file.h"
#include "sensorlink/firmware_file_check.h"
#include "platform/testing/temp_dir.h"

namespace {

using tavrix::BackupFileCheck;
using testsupport::TempDir;

// The first line a backup file must start with; the cases follow it with "\r\n" or "\n".
const std::string kHeader = "~~~TAVRIXANALOG_BACKUP_FILE~~~";

// The tool reads the file once and hands the text to the driver's one reader
// (whose rules sensorlink/tests/backup_file_test.cpp tries): what it reads is
// what the restore will write, and a refusal is the reader's, naming the
// line. A file it cannot read is named with the system's reason.
TEST(BackupFileCheck, ReadsTheFileOnceAndTakesTheOneReadersVerdict) {
    testsupport::TempDir dir;
    tavrix::InputFile read;
    // The file has "\r\n" after the header, a plain "\n" after the next line and no line end at
    // all on the last, and all three are accepted.
    const BackupFileCheck usable =
        tavrix::checkBackupFile(dir.write("in.bak", kHeader + "\r\n1A:000003E8\n01:80000000"), read);
    EXPECT_FALSE(usable.unreadable);
    ASSERT_TRUE(usable.reading.accepted()) << usable.reading.problemText();
    // The values are expected in field order, 0x01 before 0x1A, although the file gives 0x1A
    // first; 0x80000000 shows a value with its top bit set is taken.
    EXPECT_EQ(usable.reading.values, (sensorlink::FieldValues{{0x01, 0x80000000}, {0x1A, 1000}}));
    // The 25 fields of the backup set that the file leaves out are listed as missing, and the
    // reading is still accepted.
    EXPECT_EQ(usable.reading.missing.size(), 25u);
    // `read` holds the file's exact text, line ends included, so the restore writes what was
    // checked without opening the file a second time.
    EXPECT_EQ(read.text, kHeader + "\r\n1A:000003E8\n01:80000000") << "the text the restore works on";

    const BackupFileCheck twice =
        tavrix::checkBackupFile(dir.write("twice.bak", kHeader + "\r\n1A:000003E8\r\n01:00000001\r\n1A:000003E9\r\n"), read);
    EXPECT_FALSE(twice.unreadable);
    EXPECT_EQ(twice.reading.problemText(),
              "line 4 '1A:000003E9': field 0x1A (Measuring Length) appears twice, in lines 2 and 4");

    const BackupFileCheck missing = tavrix::checkBackupFile(dir.file("missing.bak"), read);
    // A file that cannot be opened is reported in `unreadable` with the system's text.
    EXPECT_EQ(missing.unreadable, "No such file or directory");
    std::filesystem::create_directory(dir.file("folder"));
    // A folder is refused by its type before anything is read from it.
    EXPECT_EQ(tavrix::checkBackupFile(dir.file("folder"), read).unreadable, "it is a folder, not a regular file");
}

TEST(BackupPath, MustNameAFileThatTheWriteCanReplaceAndSaysTheSystemsReason) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    const std::string kept = dir.write("kept.bak", "a backup to keep");
    // Only read bits are left, so the check must report the file as read-only instead of letting
    // the later write fail.
    std::filesystem::permissions(kept, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    std::filesystem::create_symlink("/dev/null", dir.file("null.bak"));
    // Two links naming each other make any resolution fail with the system's loop error.
    std::filesystem::create_symlink("loop-b.bak", dir.file("loop-a.bak"));
    std::filesystem::create_symlink("loop-a.bak", dir.file("loop-b.bak"));
    // The absolute target lies in a folder that does not exist, so this dangling link gets the
    // same reason as a new file in that missing folder.
    std::filesystem::create_symlink(dir.file("missing/target.bak"), dir.file("dangling.bak"));
    // The relative target is a free name inside an existing folder, which the cases expect to be
    // accepted.
    std::filesystem::create_symlink("folder/later.bak", dir.file("later.bak"));
    const struct {
        std::string path;
        std::optional<std::string> problem;
    } cases[] = {
        {dir.file("new.bak"), std::nullopt},
        {dir.write("old.bak", "replaced"), std::nullopt},
        {dir.file("later.bak"), std::nullopt},  // a link to a free name in a folder: the backup goes there
        {dir.file("folder"), "it is a folder"},
        {kept, "it is read-only"},
        {dir.file("null.bak"), "it is not a regular file (it leads to /dev/null)"},
        {dir.file("loop-a.bak"), "Too many levels of symbolic links"},
        {dir.file(std::string(300, 'n')), "File name too long"},
        {dir.file("missing/new.bak"), "No such file or directory (folder " + dir.file("missing") + ")"},
        {dir.file("dangling.bak"), "No such file or directory (folder " + dir.file("missing") + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 80));
        // Each case expects std::nullopt for a usable path or the exact reason; the trace is cut
        // to 80 characters because one path ends in a 300-character name, past the usual 255-byte
        // limit.
        EXPECT_EQ(tavrix::backupPathProblem(c.path), c.problem);
    }
    // Nothing was left behind in the folders tried.
    std::size_t names = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.file(""))) ++names;
    // The eight names made above (folder, kept, null, the two loop links, dangling, later and old)
    // are all that remain, so no check created new.bak or any scratch file.
    EXPECT_EQ(names, 8u);
    // later.bak was accepted through its link, yet nothing was created at the link's target.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
}

// Reads `path` as the tool reads a restore or firmware file, in a child
// process, so that a read that blocks fails the test instead of hanging it:
// the child's exit status is 0 when the file was read, 1 when it was
// refused, 2 when the refusal does not say `reason`.
int readInChild(const std::string& path, const std::string& reason) {
    // The read runs in a forked child; the child ends with ::_exit, which skips the parent's exit
    // handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(10);
        tavrix::InputFile file;
        // No problem returned means the file was read; 1000 is the largest size in bytes accepted.
        const auto problem = tavrix::readInputFile(path, 1000, file);
        ::_exit(!problem ? 0 : problem->find(reason) != std::string::npos ? 1 : 2);
    }
    int status = 0;
    // -1 when fork or waitpid fails; a child killed by a signal gives the negated signal number.
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Every path that is not a regular file must be refused from its type alone, so none of these
// cases may wait on it or take its data.
TEST(InputFile, OnlyARegularFileIsReadAndNothingElseIsWaitedOnOrConsumed) {
    testsupport::TempDir dir;
    const std::string fifo = dir.file("fifo.bak");
    // The FIFO never gets a writer, so an ordinary blocking open for reading would wait; the case
    // expects a refusal instead.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The pipe's four bytes stay queued; the forked child inherits the read end, so anything the
    // child read would be gone from the parent's pipe too.
    ASSERT_EQ(::write(pipeEnds[1], "data", 4), 4);
    // A process substitution names its pipe as /dev/fd/N.
    const std::string substituted = "/dev/fd/" + std::to_string(pipeEnds[0]);
    const struct {
        const char* name;
        std::string path;
        int status;
        const char* reason;
    } cases[] = {
        {"a regular file", dir.write("in.bak", "text"), 0, ""},
        {"a FIFO without a writer", fifo, 1, "it is a pipe (FIFO), not a regular file"},
        {"a process substitution", substituted, 1, "it is a pipe (FIFO), not a regular file"},
        {"a character device", "/dev/null", 1, "it is a character device, not a regular file"},
        {"a folder", dir.file(""), 1, "it is a folder, not a regular file"},
        {"a file beyond the bound", dir.write("large.bak", std::string(1001, 'x')), 1, "it is larger than 1000 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Status 0 means the file was read, 1 that it was refused with the expected reason.
        EXPECT_EQ(readInChild(c.path, c.reason), c.status);
    }
    char left[8] = {};
    // The parent still reads all four bytes, which shows the child refused the /dev/fd path
    // without consuming the pipe.
    EXPECT_EQ(::read(pipeEnds[0], left, sizeof left), 4) << "the pipe was read";
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    tavrix::InputFile file;
    // Read in the parent, the regular file's text arrives unchanged in file.text.
    EXPECT_EQ(tavrix::readInputFile(dir.file("in.bak"), 1000, file), std::nullopt);
    EXPECT_EQ(file.text, "text");
}

TEST(FirmwareFileCheck, AcceptsOnlyWholeFramesFromStartToEndWithinTheLimit) {
    testsupport::TempDir dir;
    const struct {
        const char* name;
        std::string content;
        bool usable;
        std::size_t bytes, frames;
        const char* reason;     // part of the reason
        const char* stoppedAt;  // where reading stopped
    } cases[] = {
        {"two frames", "00 03 AA BB CC 00 01 DD\n", true, 8, 2, "", ""},
        {"no separators, an empty frame", "0001DD0000", true, 5, 2, "", ""},
        {"text after the image", "00 01 DD\n; end of image\n", false, 3, 0,
         "line 2, column 1 (';') is neither a hexadecimal digit nor white space (after 3 bytes)",
         "line 2, column 1 (';')"},
        {"a stray character between frames", "00 01 DD\n00 01 EE x 00 01 FF\n", false, 6, 0,
         "line 2, column 10 ('x') is neither a hexadecimal digit nor white space (after 6 bytes)",
         "line 2, column 10 ('x')"},
        {"a control character between frames", "00 01 DD\x01" "00 01 EE", false, 3, 0,
         "line 1, column 9 ('\\x01')", "line 1, column 9 ('\\x01')"},
        {"a digit lost in a line of frames run together", "0003AABBCC\n0001DD\n0002EEF\n", false, 8, 0,
         "line 3, column 1: an odd number of hexadecimal digits (a digit is missing)", "line 3, column 1 ('0')"},
        {"a byte of one digit standing alone is a byte", "00 03 AA BB CC\n00 01 D\n", true, 8, 2, "", ""},
        {"three digits between spaced bytes", "00 03 AA BB CC\n00 01 DDD\n", false, 7, 0,
         "line 2, column 7: an odd number of hexadecimal digits (a digit is missing)", "line 2, column 7 ('D')"},
        {"empty", "", false, 0, 0, "it holds no hexadecimal byte value", ""},
        {"no digit before other text", "  ; comment\n00 01 DD", false, 0, 0,
         "line 1, column 3 (';') is neither a hexadecimal digit nor white space (after 0 bytes)",
         "line 1, column 3 (';')"},
        {"a frame longer than the image", "00 05 AA BB", false, 4, 0,
         "the frame at offset 0 announces 5 bytes, but the image ends 2 bytes later", ""},
        {"a lone byte after a frame", "00 01 AA 07", false, 4, 1,
         "it ends with a single byte at offset 3 where a frame's two length bytes should be", ""},
        {"more than the limit", std::string(2 * 262144 + 2, '0'), false, 262144, 0, "more than 262144 bytes", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its content over the same image.hex before it is checked.
        const auto check = sensorlink::checkFirmwareFile(dir.write("image.hex", c.content));
        EXPECT_EQ(check.usable, c.usable) << check.reason;
        EXPECT_EQ(check.bytes, c.bytes);
        if (c.usable) {
            // The frame count is checked only for usable images.
            EXPECT_EQ(check.frames, c.frames);
        }
        // An empty expected reason is found in any text, so the usable cases accept whatever
        // reason text comes back.
        EXPECT_NE(check.reason.find(c.reason), std::string::npos) << check.reason;
        // stoppedAt is compared exactly; it stays empty when reading got to the end and the fault
        // is in the framing, e.g. 00 05 AA BB announcing 5 bytes with only 2 after the length.
        EXPECT_EQ(check.stoppedAt, c.stoppedAt);
    }
    // The largest image allowed: 262144 bytes, as three frames of 65535
    // bytes after their length and one of 65531.
    std::string largest;
    // Each frame is the length bytes FFFF (65535) and 65535 bytes written as 131070 hex digits: 3
    // × 65537 = 196611 bytes.
    for (int i = 0; i < 3; ++i) largest += "FFFF" + std::string(2 * 65535, 'A');
    // FFFB is 65531, so this frame takes 65533 bytes and the image totals 196611 + 65533 = 262144,
    // exactly the limit.
    largest += "FFFB" + std::string(2 * 65531, 'B');
    const auto check = sensorlink::checkFirmwareFile(dir.write("largest.hex", largest));
    EXPECT_TRUE(check.usable) << check.reason;
    EXPECT_EQ(check.bytes, 262144u);
    // A missing file gives the system's reason as the whole reason.
    EXPECT_EQ(sensorlink::checkFirmwareFile(dir.file("missing.hex")).reason, "No such file or directory");
}

}  // namespace
