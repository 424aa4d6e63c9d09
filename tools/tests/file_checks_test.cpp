// The checks of backup and firmware files that run before the sensor is touched.
#include <gtest/gtest.h>

#include <filesystem>

#include "backup_file.h"
#include "firmware_file.h"
#include "platform/testing/temp_dir.h"

namespace {

using tavrix::BackupFileCheck;
using testsupport::TempDir;

// The header must match exactly as the first line; the lower-case case below is refused.
const std::string kHeader = "~~~TAVRIXANALOG_BACKUP_FILE~~~";

TEST(BackupFileCheck, TellsUsableFilesFromOthersWithTheReason) {
    testsupport::TempDir dir;
    // reason is a substring that must occur in the reported reason. An empty one matches any
    // reason, so usable cases check only the result.
    const struct {
        const char* name;
        std::string content;
        BackupFileCheck::Result result;
        const char* reason;  // part of the reason
    } cases[] = {
        {"a backup as written", kHeader + "\r\n01:00000000\r\n1E:FFFFFFFF\r\n", BackupFileCheck::Usable, ""},
        {"header only, lines ending in LF", kHeader + "\n", BackupFileCheck::Usable, ""},
        {"any order, lower case, short numbers", kHeader + "\r\n1e:ff\r\n3:0\r\n", BackupFileCheck::Usable, ""},
        {"empty", "", BackupFileCheck::NotABackup, "it is empty"},
        {"header in lower case", "~~~tavrixanalog_backup_file~~~\r\n", BackupFileCheck::NotABackup,
         "its first line is not ~~~TAVRIXANALOG_BACKUP_FILE~~~"},
        {"a line without colon", kHeader + "\r\n01:00000001\r\nbroken line\r\n", BackupFileCheck::NotABackup,
         "line 3 'broken line' has no colon"},
        {"a blank line", kHeader + "\r\n\r\n01:00000001\r\n", BackupFileCheck::NotABackup, "line 2 '' has no colon"},
        {"a value that is not hexadecimal", kHeader + "\r\n1A:0x5DC\r\n", BackupFileCheck::NotABackup,
         "line 2 '1A:0x5DC' is not FIELD:VALUE in hexadecimal"},
        {"a value of nine digits", kHeader + "\r\n1A:000000001\r\n", BackupFileCheck::NotABackup, "line 2"},
        {"no field number", kHeader + "\r\n:00000001\r\n", BackupFileCheck::NotABackup, "line 2"},
    };
    // Each case overwrites the same in.bak in the temporary folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BackupFileCheck check = tavrix::checkBackupFile(dir.write("in.bak", c.content));
        EXPECT_EQ(check.result, c.result) << check.reason;
        EXPECT_NE(check.reason.find(c.reason), std::string::npos) << check.reason;
    }
    // A file that cannot be opened is Unreadable, and the reason is the system's error text.
    const BackupFileCheck missing = tavrix::checkBackupFile(dir.file("missing.bak"));
    EXPECT_EQ(missing.result, BackupFileCheck::Unreadable);
    EXPECT_EQ(missing.reason, "No such file or directory");
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_EQ(tavrix::checkBackupFile(dir.file("folder")).reason, "Is a directory");
}

TEST(BackupPath, MustNameAFileInAWritableFolder) {
    testsupport::TempDir dir;
    // A name not yet taken and an existing file that may be replaced both pass.
    EXPECT_EQ(tavrix::backupPathProblem(dir.file("new.bak")), std::nullopt);
    EXPECT_EQ(tavrix::backupPathProblem(dir.write("old.bak", "replaced")), std::nullopt);
    std::filesystem::create_directory(dir.file("folder"));
    EXPECT_EQ(tavrix::backupPathProblem(dir.file("folder")), "it is a folder");
    // A missing parent folder is reported with the system's error text inside a longer reason.
    const auto missingFolder = tavrix::backupPathProblem(dir.file("missing/new.bak"));
    ASSERT_TRUE(missingFolder.has_value());
    EXPECT_NE(missingFolder->find("No such file or directory"), std::string::npos) << *missingFolder;
}

TEST(FirmwareFileCheck, AcceptsOnlyWholeFramesWithinTheLimit) {
    testsupport::TempDir dir;
    // Worked example: "00 03 AA BB CC 00 01 DD" has a frame of length 3 and one of length 1, so it
    // is 8 bytes in 2 frames. In "0001DD0000" the trailing 00 00 is an empty frame, giving 5 bytes
    // in 2 frames. In "00 05 AA BB", only 2 bytes follow the length, so the frame runs past the
    // end.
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
        {"text after the image", "00 01 DD\n; end of image\n", true, 3, 1, "", "line 2, column 1 (';')"},
        {"empty", "", false, 0, 0, "it holds no hexadecimal byte value", ""},
        {"no digit before other text", "  ; comment\n00 01 DD", false, 0, 0,
         "it holds no hexadecimal byte value before line 1, column 3 (';')", "line 1, column 3 (';')"},
        {"a frame longer than the image", "00 05 AA BB", false, 4, 0,
         "the frame at offset 0 announces 5 bytes, but the image ends 2 bytes later", ""},
        {"a lone byte after a frame", "00 01 AA 07", false, 4, 1,
         "it ends with a single byte at offset 3 where a frame's two length bytes should be", ""},
        {"more than the limit", std::string(2 * 262144 + 2, '0'), false, 262144, 0, "more than 262144 bytes", ""},
    };
    // In the limit case, 262145 byte pairs are given but only 262144 are counted before the check
    // refuses the image.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto check = tavrix::checkFirmwareFile(dir.write("image.hex", c.content));
        EXPECT_EQ(check.usable, c.usable) << check.reason;
        EXPECT_EQ(check.bytes, c.bytes);
        // frames is compared only for usable images; for refused ones it is left unchecked.
        if (c.usable) {
            EXPECT_EQ(check.frames, c.frames);
        }
        EXPECT_NE(check.reason.find(c.reason), std::string::npos) << check.reason;
        // stoppedAt is set only where reading ended at text other than hexadecimal and whitespace;
        // in "  ; comment" the two spaces are skipped, so it stops at column 3.
        EXPECT_EQ(check.stoppedAt, c.stoppedAt);
    }
    // The largest image allowed: 262144 bytes, as three frames of 65535
    // bytes after their length and one of 65531.
    std::string largest;
    // Each frame is FFFF (65535) followed by that many bytes, 65537 bytes in all. Three of them
    // make 196611, and FFFB with 65531 bytes adds 65533, for exactly 262144.
    for (int i = 0; i < 3; ++i) largest += "FFFF" + std::string(2 * 65535, 'A');
    largest += "FFFB" + std::string(2 * 65531, 'B');
    const auto check = tavrix::checkFirmwareFile(dir.write("largest.hex", largest));
    EXPECT_TRUE(check.usable) << check.reason;
    EXPECT_EQ(check.bytes, 262144u);
    EXPECT_EQ(tavrix::checkFirmwareFile(dir.file("missing.hex")).reason, "No such file or directory");
}

}  // namespace
