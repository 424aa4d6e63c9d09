/*
 * Tests DemoFile, which serves field reads and writes from a text file of lines made of a hex
 * field number, a colon and a hex value. Each test writes the file into a temporary directory and
 * opens it through the fixture. It then calls read or write and checks both the returned line and
 * the file's bytes afterwards. open returns 0 on success and an errno value otherwise. read and
 * write return false when no file is open or the file has grown too large.
 */
#include "sensorlink/demo_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "platform/testing/temp_dir.h"

using testsupport::TempDir;

using sensorlink::DemoFile;

// open() keeps the path so tests can read the file back after the object has changed it.
class DemoFileTest : public ::testing::Test {
protected:
    std::string open(const std::string& content) {
        path = dir.write("demo.txt", content);
        EXPECT_EQ(demo.open(path), 0);
        return path;
    }
    TempDir dir;
    DemoFile demo;
    std::string path;
};

// Lines are matched on the low byte of their number, so 11A serves field 1A ahead of the later
// exact 1A lines. The unparsable first line is skipped.
TEST_F(DemoFileTest, ReadTakesTheFirstLineWhoseNumberEndsInTheField) {
    open("garbage\r\n11A:00000001\r\n1A:000003E8\r\n1A:00000002\r\n");
    int32_t value = 0;
    bool found = false;
    std::string line;
    ASSERT_TRUE(demo.read(0x1A, value, found, line));
    EXPECT_TRUE(found);
    EXPECT_EQ(value, 1);  // 0x11A has 0x1A as its low byte
    EXPECT_EQ(line, "11A:00000001");
}

// A missing field leaves value untouched, clears found and appends an all-ones line ending in
// CRLF.
TEST_F(DemoFileTest, ReadOfAMissingFieldAppendsAnAllOnesLine) {
    open("1A:000003E8\r\n");
    int32_t value = 77;
    bool found = true;
    std::string line;
    ASSERT_TRUE(demo.read(0x4A, value, found, line));
    EXPECT_FALSE(found);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(line, "4A:FFFFFFFF");
    EXPECT_EQ(TempDir::read(path), "1A:000003E8\r\n4A:FFFFFFFF\r\n");
}

// A CRLF is added first, so the old last line is not merged with the new one.
TEST_F(DemoFileTest, AppendAfterALastLineWithoutLineEndKeepsThatLineWhole) {
    open("1A:000003E8");
    std::string line;
    ASSERT_TRUE(demo.write(0x19, 5, line));
    EXPECT_EQ(TempDir::read(path), "1A:000003E8\r\n19:00000005\r\n");
}

TEST_F(DemoFileTest, WriteOfALineOfTheSameLengthOverwritesItInPlace) {
    open("19:00000001\r\n1A:000003E8\r\n1B:00045178\r\n");
    std::string line;
    ASSERT_TRUE(demo.write(0x1A, -2, line));
    EXPECT_EQ(line, "1A:FFFFFFFE");
    EXPECT_EQ(TempDir::read(path), "19:00000001\r\n1A:FFFFFFFE\r\n1B:00045178\r\n");
}

// 1200 is 0x4B0, written as eight upper-case digits with CRLF, and the lower-case 1a line is still
// matched and replaced. Every other line keeps its exact bytes. A file of the user's own named
// demo.txt.new must survive the rewrite untouched.
TEST_F(DemoFileTest, WriteOfALineOfAnotherLengthRewritesSafely) {
    // Short, long, lower-case and LF-only lines: only the written line changes.
    const std::string before = "19:1\n1a:3e8\r\n1B:0000000000045178\r\n1C:07D0";
    open(before);
    const std::string usersOwn = dir.write("demo.txt.new", "a file of the user's own");
    std::string line;
    ASSERT_TRUE(demo.write(0x1A, 1200, line));
    ASSERT_TRUE(demo.write(0x1B, 7, line));
    EXPECT_EQ(TempDir::read(path), "19:1\n1A:000004B0\r\n1B:00000007\r\n1C:07D0");
    // The file object follows the renamed file.
    int32_t value = 0;
    bool found = false;
    ASSERT_TRUE(demo.read(0x1A, value, found, line));
    EXPECT_EQ(value, 1200);
    EXPECT_EQ(TempDir::read(usersOwn), "a file of the user's own");
}

// Opening a missing path fails without creating it. A read-only file is served for reads, and a
// missing field in it still gives the all-ones line, but nothing is appended.
TEST_F(DemoFileTest, OpenNeverCreatesAndPlaysAReadOnlyFileAsItIs) {
    EXPECT_NE(demo.open(dir.file("missing.txt")), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.txt")));
    const std::string text = "1A:000003E8\r\n";
    const std::string p = dir.write("ro.txt", text);
    ::chmod(p.c_str(), 0444);
    ASSERT_EQ(demo.open(p), 0);
    EXPECT_TRUE(demo.isReadOnly());
    int32_t value = 0;
    bool found = false;
    std::string line;
    ASSERT_TRUE(demo.read(0x1A, value, found, line));
    EXPECT_TRUE(found);
    EXPECT_EQ(value, 1000);
    ASSERT_TRUE(demo.read(0x4A, value, found, line)) << "a missing field reads as FFFFFFFF";
    EXPECT_FALSE(found);
    EXPECT_EQ(line, "4A:FFFFFFFF");
    // Writes hold for as long as the file is open, and only in memory.
    ASSERT_TRUE(demo.write(0x1A, 1, line));
    ASSERT_TRUE(demo.write(0x4B, 2, line));
    ASSERT_TRUE(demo.read(0x1A, value, found, line));
    EXPECT_EQ(value, 1);
    ASSERT_TRUE(demo.read(0x4B, value, found, line));
    EXPECT_TRUE(found);
    EXPECT_EQ(line, "4B:00000002");
    EXPECT_EQ(TempDir::read(p), text) << "nothing appended or written";
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u) << "the permission bits are the user's";

    // Opening a writable file on the same object clears the read-only state.
    ASSERT_EQ(demo.open(dir.write("rw.txt", text)), 0);
    EXPECT_FALSE(demo.isReadOnly());
}

// A directory gives EISDIR, a device node gives EINVAL, and one line plus kMaxBytes of filler
// gives EFBIG.
TEST_F(DemoFileTest, OnlyARegularFileOfADemoFilesSizeIsServed) {
    const std::string line = "1A:000003E8\r\n";
    const std::string large = dir.write("large.txt", line + std::string(DemoFile::kMaxBytes, ';'));
    const struct {
        std::string path;
        int error;
    } refused[] = {{dir.file(""), EISDIR}, {"/dev/zero", EINVAL}, {large, EFBIG}};
    for (const auto& c : refused) EXPECT_EQ(demo.open(c.path), c.error) << c.path;

    // A file that grows past the bound while open is no longer served.
    open(line);
    // The file now exceeds kMaxBytes, so the failures below show the size is checked again on
    // access, not only at open.
    std::ofstream(path, std::ios::app) << std::string(DemoFile::kMaxBytes, ';');
    int32_t value = 0;
    bool found = false;
    std::string read;
    EXPECT_FALSE(demo.read(0x1A, value, found, read));
    EXPECT_FALSE(demo.write(0x1A, 1, read));
}

// A default DemoFile has no file, so both calls fail.
TEST_F(DemoFileTest, WithoutAnOpenFileReadsAndWritesFail) {
    int32_t value = 0;
    bool found = false;
    std::string line;
    EXPECT_FALSE(demo.read(0x1A, value, found, line));
    EXPECT_FALSE(demo.write(0x1A, 1, line));
}
