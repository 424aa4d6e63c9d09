/*
 * Tests userWritableDataFile, which returns a file the user may write, a missing path or an empty
 * path unchanged. A file the user cannot write is copied once into a subfolder of $XDG_DATA_HOME,
 * and that copy is returned from then on, keeping the user's edits. DataHome points the data
 * folder at a temporary folder for each test. asAnotherUsersFile runs a check as a user without
 * write access. The last test also expects copyOnce to fail on a missing source and leave no file.
 */
#include "platform/user_data_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// The id the superuser's child switches to; the user folder is handed to the same id so that the
// copy can be made there.
constexpr uid_t kNobody = 65534;

// Points $XDG_DATA_HOME at `folder` for the life of the object.
class DataHome {
public:
    explicit DataHome(const std::string& folder) {
        // An unset variable and an empty one both leave previous_ empty, and both are restored as
        // unset.
        if (const char* old = std::getenv("XDG_DATA_HOME")) previous_ = old;
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~DataHome() {
        if (previous_.empty())
            ::unsetenv("XDG_DATA_HOME");
        else
            ::setenv("XDG_DATA_HOME", previous_.c_str(), 1);
    }

private:
    std::string previous_;
};

// Runs `check` as a user who neither owns nor may write `installed`: the
// superuser drops to "nobody" in a child process (handing `userFolder` over
// first); anyone else checks a file of the superuser's. `check` gets the
// installed path and returns an empty text or what went wrong.
std::string asAnotherUsersFile(const TempDir& installedFolder, const TempDir& userFolder,
                               const std::function<std::string(const std::string&)>& check) {
    // Without the superuser no other user can be taken on, so the check uses a system file that an
    // ordinary user does not own and may not write.
    if (::geteuid() != 0) return check("/etc/passwd");
    // The folder and file are opened for reading by everyone, so the child can copy them but not
    // write them.
    const std::string installed = installedFolder.write("TavrixAnalogDemo.dat", "06:00000003\n");
    ::chmod(fs::path(installed).parent_path().c_str(), 0755);
    ::chmod(installed.c_str(), 0644);
    ::chown(userFolder.file("").c_str(), kNobody, kNobody);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // Groups are dropped before the group id, and that before the user id, since after setuid
        // the process may no longer change them; a failed drop exits with 255.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(255);
        const std::string fault = check(installed);
        // A short write exits with 1, so a cut-off message is never taken as a pass.
        const ssize_t written = ::write(pipeEnds[1], fault.data(), fault.size());
        ::_exit(written == static_cast<ssize_t>(fault.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string fault;
    char buffer[256];
    // Reads until the child's write end closes at its exit; the parent closed its own write end
    // first, or this read would never see end of file.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) fault.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    // A failed fork, a failed wait, a killed child or a nonzero exit all give one fixed message,
    // so an empty result means the check ran and passed.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the check as another user did not run";
    return fault;
}

TEST(UserDataFile, AnotherUsersFileIsUsedThroughACopyThatKeepsTheUsersEdits) {
    TempDir installedFolder, userFolder;
    const DataHome dataHome(userFolder.file(""));
    // The first call must copy the file under its own name into the data subfolder, unchanged and
    // writable; after the copy is edited, a second call must return the same path without copying
    // over it.
    const std::string fault = asAnotherUsersFile(installedFolder, userFolder, [&](const std::string& installed) {
        const std::string copy = userFolder.file("tavrix-field-setup/" + fs::path(installed).filename().string());
        const std::string first = userWritableDataFile(installed, "tavrix-field-setup");
        if (first != copy) return "first use gave " + first + ", not " + copy;
        if (TempDir::read(copy) != TempDir::read(installed)) return std::string("the copy differs from the file");
        if (::access(copy.c_str(), W_OK) != 0) return std::string("the copy is not writable");
        userFolder.write("tavrix-field-setup/" + fs::path(installed).filename().string(), "06:00000009\n");
        const std::string again = userWritableDataFile(installed, "tavrix-field-setup");
        if (again != copy) return "second use gave " + again;
        if (TempDir::read(copy) != "06:00000009\n") return std::string("the user's edit was overwritten");
        return std::string();
    });
    EXPECT_EQ(fault, "");
}

TEST(UserDataFile, FilesTheUserMayWriteOrThatAreMissingAreUsedInPlace) {
    TempDir folder, userFolder;
    const DataHome dataHome(userFolder.file(""));
    const std::string writable = folder.write("writable.dat", "x\n");
    // The empty path is included too; none of these paths may create the data subfolder.
    for (const std::string& path : {writable, folder.file("missing.dat"), std::string()})
        EXPECT_EQ(userWritableDataFile(path, "tavrix-field-setup"), path) << path;
    EXPECT_FALSE(fs::exists(userFolder.file("tavrix-field-setup")));
}

TEST(UserDataFile, AReadOnlyFileOfTheUsersOwnIsUsedThroughACopyAndKeepsItsMode) {
    TempDir folder, userFolder;
    const DataHome dataHome(userFolder.file(""));
    const std::string ownReadOnly = folder.write("own-read-only.dat", "06:00000003\n");
    ::chmod(ownReadOnly.c_str(), 0444);
    const std::string copy = userFolder.file("tavrix-field-setup/own-read-only.dat");
    EXPECT_EQ(userWritableDataFile(ownReadOnly, "tavrix-field-setup"), copy);
    EXPECT_EQ(TempDir::read(copy), "06:00000003\n");
    struct stat status {};
    ASSERT_EQ(::stat(ownReadOnly.c_str(), &status), 0);
    // The source keeps mode 0444 after being copied.
    EXPECT_EQ(status.st_mode & 07777, 0444u);
}

TEST(UserDataFile, ACopyThatCannotBeMadeLeavesTheInstalledFile) {
    TempDir installedFolder, userFolder;
    // The data folder lies below a plain file, so no folder can be made there.
    const DataHome dataHome(userFolder.write("not-a-folder", "") + "/share");
    const std::string fault = asAnotherUsersFile(installedFolder, userFolder, [](const std::string& installed) {
        // With no folder possible, the call falls back to the installed path.
        const std::string used = userWritableDataFile(installed, "tavrix-field-setup");
        return used == installed ? std::string() : "gave " + used;
    });
    EXPECT_EQ(fault, "");
    EXPECT_NE(copyOnce(installedFolder.file("missing.dat"), userFolder.file("copy.dat")), 0);
    EXPECT_FALSE(fs::exists(userFolder.file("copy.dat")));
}

}  // namespace
}  // namespace platform
