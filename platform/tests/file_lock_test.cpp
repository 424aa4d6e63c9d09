/*
 * Tests FileLock with LockWait::Refuse. Taking the lock creates its file, and a second lock on
 * that path reports EWOULDBLOCK while the first is held. releaseAndRemove drops the lock and
 * deletes the file, so a later lock makes it again. A folder that does not exist gives ENOENT, and
 * releaseAndRemove then does nothing.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/shared_file.h"
#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

TEST(FileLock, ARefusingLockFailsAtOnceWhileAnotherHoldsTheFile) {
    testsupport::TempDir dir;
    const std::string path = dir.file("name.lock");
    FileLock first(path, LockWait::Refuse);
    ASSERT_EQ(first.error(), 0);
    EXPECT_TRUE(std::filesystem::exists(path));
    {
        // The same file through another descriptor counts as another holder.
        FileLock second(path, LockWait::Refuse);
        EXPECT_EQ(second.error(), EWOULDBLOCK);
    }
    first.releaseAndRemove();
    EXPECT_FALSE(std::filesystem::exists(path));
    FileLock third(path, LockWait::Refuse);
    EXPECT_EQ(third.error(), 0);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(FileLock, AFolderThatCannotHoldTheFileIsReported) {
    testsupport::TempDir dir;
    FileLock lock(dir.file("missing/name.lock"), LockWait::Refuse);
    EXPECT_EQ(lock.error(), ENOENT);
    lock.releaseAndRemove();  // holds nothing: nothing to do
}

}  // namespace
}  // namespace platform
