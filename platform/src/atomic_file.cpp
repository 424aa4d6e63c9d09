#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/write_all.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

int followLinks(const std::string& path, ReplacementTarget& target) {
    fs::path current = path;
    // The system's own limit on links followed in one lookup.
    for (int links = 0; links <= 40; ++links) {
        if (::lstat(current.c_str(), &target.info) != 0) {
            if (errno != ENOENT) return errno;
            target.path = current.string();
            target.exists = false;
            return 0;
        }
        if (!S_ISLNK(target.info.st_mode)) {
            target.path = current.string();
            target.exists = true;
            return 0;
        }
        std::error_code error;
        const fs::path link = fs::read_symlink(current, error);
        if (error) return error.value();
        // A relative link is read from the folder that holds it.
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    return ELOOP;
}

// Whether the target itself can be replaced, as writing it in place would
// judge: 0 or the errno value.
int replaceable(const ReplacementTarget& target) {
    if (target.error != 0) return target.error;
    if (!target.exists) return 0;
    if (S_ISDIR(target.info.st_mode)) return EISDIR;
    if (!S_ISREG(target.info.st_mode)) return EINVAL;
    return ::access(target.path.c_str(), W_OK) == 0 ? 0 : errno;
}

std::string temporaryPath(const fs::path& target) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016" PRIx64 ".tmp", static_cast<std::uint64_t>(random()));
    // Hidden, and short enough for the system's limit on one name.
    const std::string name = "." + target.filename().string().substr(0, 200) + suffix;
    return (target.parent_path().empty() ? fs::path(name) : target.parent_path() / name).string();
}

// Creates the temporary file; O_EXCL makes it a new file of our own, never
// an existing file or the target of a link that happens to bear the name.
int createTemporary(const ReplacementTarget& target, std::string& path, int& fd) {
    // An existing file's own bits are given below; a new file gets the
    // system's usual 0666 less the umask.
    const mode_t mode = target.exists ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = temporaryPath(fs::path(target.path));
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int keepAttributes(int fd, const struct stat& info) {
    // Only a privileged caller may give the file back to its owner; for
    // anyone else it stays the caller's own, as a copy made by hand would.
    if (::fchown(fd, info.st_uid, info.st_gid) != 0 && errno != EPERM) return errno;
    return ::fchmod(fd, info.st_mode & 07777) == 0 ? 0 : errno;
}

void syncFolder(const fs::path& file) {
    // Makes the rename itself durable; the new content is in place already,
    // so a folder that cannot be synced does not undo the write.
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

int writeFileAtomically(const std::string& path, std::string_view content) {
    const ReplacementTarget target = replacementTarget(path);
    if (const int error = replaceable(target)) return error;
    std::string temporary;
    int fd = -1;
    if (const int error = createTemporary(target, temporary, fd)) return error;
    int error = target.exists ? keepAttributes(fd, target.info) : 0;
    if (error == 0) error = writeAll(fd, content);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    syncFolder(target.path);
    return 0;
}

ReplacementTarget replacementTarget(const std::string& path) {
    ReplacementTarget target;
    target.error = followLinks(path, target);
    return target;
}

int tryFileReplacement(const std::string& path, std::size_t bytes, bool* inFolder) {
    if (inFolder) *inFolder = false;
    const ReplacementTarget target = replacementTarget(path);
    if (const int error = replaceable(target)) return error;
    if (inFolder) *inFolder = true;
    std::string temporary;
    int fd = -1;
    if (const int error = createTemporary(target, temporary, fd)) return error;
    if (inFolder) *inFolder = false;
    // Room for the content, so that a full disk shows now and not after the
    // work that makes the content.
    int error = bytes == 0 ? 0 : ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    // A file system that cannot reserve room tells nothing either way.
    if (error == EOPNOTSUPP || error == EINVAL) error = 0;
    if (::close(fd) != 0 && error == 0) error = errno;
    ::unlink(temporary.c_str());
    if (inFolder) *inFolder = error != 0;
    return error;
}

}  // namespace platform
