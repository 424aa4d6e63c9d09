/*
 * Tests readWholeFile's bound and error codes, and wholeFileErrorText. A file exactly at the bound
 * is read whole, while one byte over gives EFBIG. On failure the output text is left empty.
 */
#include "platform/whole_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

TEST(WholeFile, ReadsWithinTheBoundAndRefusesWhatIsNotAFileOrTooLarge) {
    testsupport::TempDir dir;
    const std::string exact = dir.write("exact", "0123456789");
    std::string text = "stale";
    EXPECT_EQ(readWholeFile(exact, 10, text), 0);
    EXPECT_EQ(text, "0123456789");

    text = "stale";
    EXPECT_EQ(readWholeFile(exact, 9, text), EFBIG);
    EXPECT_TRUE(text.empty());

    EXPECT_EQ(readWholeFile(dir.file("missing"), 100, text), ENOENT);
    EXPECT_EQ(readWholeFile(dir.file(""), 100, text), EISDIR);
    // An endless device is cut off at the bound instead of filling memory.
    EXPECT_EQ(readWholeFile("/dev/zero", 1 << 20, text), EFBIG);
    EXPECT_TRUE(text.empty());

    // EFBIG names the bound; other codes get the system's text.
    EXPECT_EQ(wholeFileErrorText(EFBIG, 512), "it is larger than 512 bytes");
    EXPECT_EQ(wholeFileErrorText(EISDIR, 512), "Is a directory");
}

}  // namespace
}  // namespace platform
