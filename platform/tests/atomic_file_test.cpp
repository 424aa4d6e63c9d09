/*
 * Tests writeFileAtomically and tryFileReplacement from table cases. Each case builds a small tree
 * of files, links, folders and fifos in a fresh temporary folder, runs the call as an unprivileged
 * user, and compares a snapshot of the folder afterward. Write cases give the expected error and
 * the tree after the write; trial cases give the error and whether it came from the folder, and
 * require the tree unchanged. The fixture sets umask 027 so that the modes of new files are
 * predictable.
 */
#include "platform/atomic_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>

#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// What one name in the test folder is.
struct Entry {
    enum Kind { File, Link, Folder, Fifo } kind = File;
    std::string text;  // a file's content, a link's target
    mode_t mode = 0;   // a file's permission bits

    // The defaulted comparison lets whole trees be compared with EXPECT_EQ; operator<< prints an
    // entry when they differ.
    bool operator==(const Entry&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Entry& e) {
        static const char* const kinds[] = {"file", "link", "folder", "fifo"};
        // The mode prints in octal, as the tables write it.
        return out << kinds[e.kind] << " '" << e.text << "' " << std::oct << e.mode << std::dec;
    }
};
Entry file(const std::string& text, mode_t mode) { return {Entry::File, text, mode}; }
Entry link(const std::string& target) { return {Entry::Link, target, 0}; }
const Entry kFolder{Entry::Folder, "", 0};
const Entry kFifo{Entry::Fifo, "", 0};

using Tree = std::map<std::string, Entry>;  // by path inside the folder

void build(const fs::path& root, const Tree& tree) {
    for (const auto& [name, e] : tree) {  // a folder sorts before what it holds
        const std::string path = (root / name).string();
        switch (e.kind) {
            case Entry::File:
                std::ofstream(path, std::ios::binary) << e.text;
                // chmod after writing sets the mode exactly as given, not reduced by the umask.
                ASSERT_EQ(::chmod(path.c_str(), e.mode), 0);
                break;
            case Entry::Link: fs::create_symlink(e.text, path); break;
            case Entry::Folder: fs::create_directory(path); break;
            case Entry::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        }
    }
}

Tree snapshot(const fs::path& root) {
    Tree tree;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const std::string name = item.path().lexically_relative(root).string();
        struct stat info {};
        ::lstat(item.path().c_str(), &info);
        if (S_ISLNK(info.st_mode))
            tree[name] = link(fs::read_symlink(item.path()).string());
        else if (S_ISDIR(info.st_mode))
            tree[name] = kFolder;
        else if (S_ISFIFO(info.st_mode))
            tree[name] = kFifo;
        else
            tree[name] = file(testsupport::TempDir::read(item.path().string()), info.st_mode & 07777);
    }
    return tree;
}

// Runs `action` (its result at most 255) as an ordinary user: the superuser
// may write any file, so a test run by it drops to the unprivileged "nobody"
// in a child process and hands the folder over first.
int asOrdinaryUser(const fs::path& root, const std::function<int()>& action) {
    // Not run as the superuser: the action runs in the test process itself.
    if (::geteuid() != 0) return action();
    constexpr uid_t kNobody = 65534;
    // Ownership goes to nobody so the dropped child can write where the test expects; lchown
    // changes links themselves, not their targets.
    for (const auto& item : fs::recursive_directory_iterator(root)) ::lchown(item.path().c_str(), kNobody, kNobody);
    ::lchown(root.c_str(), kNobody, kNobody);
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups are cleared and the group is set before the user, because after setuid the
        // process could no longer change them; any failure exits with 255.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(255);
        ::_exit(action());
    }
    int status = 0;
    // Gives -1 for a failed fork, a failed wait or a child ended by a signal; otherwise only the
    // low eight bits of the action's result survive, hence the 255 limit.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int writeAsOrdinaryUser(const fs::path& root, const std::string& path, const std::string& content) {
    return asOrdinaryUser(root, [&] { return writeFileAtomically(path, content); });
}

class AtomicFile : public ::testing::Test {
protected:
    // 027 turns the 0666 of a new file into 0640, the mode the cases expect.
    void SetUp() override { previousMask = ::umask(027); }
    void TearDown() override { ::umask(previousMask); }
    mode_t previousMask = 0;
};

TEST_F(AtomicFile, ReplacesTheFileNamedWholeAndTouchesNothingElse) {
    struct Case {
        const char* name;
        Tree before;
        const char* written;  // the path given, inside the folder
        int result;
        Tree after;
    };
    const Case cases[] = {
        {"a new file gets 0666 less the umask", {}, "FILE", 0, {{"FILE", file("new", 0640)}}},
        {"a user's file named like a temporary stays",
         {{"FILE", file("old", 0640)}, {"FILE.new", file("the user's own", 0600)}},
         "FILE",
         0,
         {{"FILE", file("new", 0640)}, {"FILE.new", file("the user's own", 0600)}}},
        {"the permission bits stay", {{"FILE", file("old", 0604)}}, "FILE", 0, {{"FILE", file("new", 0604)}}},
        {"a link stays and the file in another folder that it names is replaced",
         {{"FILE", link("sub/real")}, {"sub", kFolder}, {"sub/real", file("old", 0600)}},
         "FILE",
         0,
         {{"FILE", link("sub/real")}, {"sub", kFolder}, {"sub/real", file("new", 0600)}}},
        {"a chain of links to a free name creates the file at its end",
         {{"FILE", link("middle")}, {"middle", link("sub/absent")}, {"sub", kFolder}},
         "FILE",
         0,
         {{"FILE", link("middle")}, {"middle", link("sub/absent")}, {"sub", kFolder}, {"sub/absent", file("new", 0640)}}},
        {"a link named like a temporary leaves its target alone",
         {{"FILE", file("old", 0640)}, {"FILE.new", link("victim")}, {"victim", file("kept", 0640)}},
         "FILE",
         0,
         {{"FILE", file("new", 0640)}, {"FILE.new", link("victim")}, {"victim", file("kept", 0640)}}},
        {"a read-only file is refused", {{"FILE", file("old", 0444)}}, "FILE", EACCES, {{"FILE", file("old", 0444)}}},
        {"a folder is refused", {{"FILE", kFolder}}, "FILE", EISDIR, {{"FILE", kFolder}}},
        {"a pipe is refused", {{"FILE", kFifo}}, "FILE", EINVAL, {{"FILE", kFifo}}},
        {"a missing folder fails", {}, "missing/FILE", ENOENT, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        // dir.file("") ends in a separator, so its parent_path is the folder itself.
        const fs::path root = fs::path(dir.file("")).parent_path();
        build(root, c.before);
        // The path given is absolute, inside the folder; the result is an error number, or 0 on
        // success.
        EXPECT_EQ(writeAsOrdinaryUser(root, (root / c.written).string(), "new"), c.result);
        EXPECT_EQ(snapshot(root), c.after);
    }
}

TEST_F(AtomicFile, ATrialMeetsWhatTheWriteWouldMeetAndLeavesEverythingAsItWas) {
    struct Case {
        const char* name;
        Tree before;
        std::string tried;  // the path given, inside the folder
        int result;
        // The expected value of the flag tryFileReplacement sets through its third argument; only
        // the two missing-folder ENOENT cases expect it set.
        bool inFolder;
    };
    const Case cases[] = {
        {"a free name", {}, "FILE", 0, false},
        {"a file that may be replaced", {{"FILE", file("old", 0640)}}, "FILE", 0, false},
        {"a link to a free name in a folder that exists", {{"FILE", link("sub/absent")}, {"sub", kFolder}}, "FILE", 0, false},
        {"a read-only file", {{"FILE", file("old", 0444)}}, "FILE", EACCES, false},
        {"a folder", {{"FILE", kFolder}}, "FILE", EISDIR, false},
        {"a link to a device", {{"FILE", link("/dev/null")}}, "FILE", EINVAL, false},
        {"a looping link", {{"FILE", link("other")}, {"other", link("FILE")}}, "FILE", ELOOP, false},
        {"a name longer than the system takes", {}, std::string(300, 'n'), ENAMETOOLONG, false},
        {"a missing folder", {}, "missing/FILE", ENOENT, true},
        {"a dangling link into a missing folder", {{"FILE", link("missing/FILE")}}, "FILE", ENOENT, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path root = fs::path(dir.file("")).parent_path();
        build(root, c.before);
        const Tree before = snapshot(root);
        // The result and where it came from, in one status.
        const int status = asOrdinaryUser(root, [&] {
            bool inFolder = false;
            const int error = tryFileReplacement((root / c.tried).string(), 400, &inFolder);
            // An error e with the flag set returns 2e + 1, which is split back below as status / 2
            // and status % 2; the result must stay within 255, the limit of asOrdinaryUser.
            return error * 2 + (inFolder ? 1 : 0);
        });
        EXPECT_EQ(status / 2, c.result) << std::strerror(status / 2);
        EXPECT_EQ(status % 2 == 1, c.inFolder);
        // The trial must leave the tree exactly as it was built, whatever its result.
        EXPECT_EQ(snapshot(root), before);
    }
}

}  // namespace
}  // namespace platform
