#include "platform/shared_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/write_all.h"

namespace platform {

namespace {

// True when `fd` is the file that `path` names now.
bool stillNamedBy(int fd, const std::string& path) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
           opened.st_dev == named.st_dev;
}

}  // namespace

FileLock::FileLock(const std::string& path, LockWait wait) : path_(path) {
    const int operation = wait == LockWait::Wait ? LOCK_EX : LOCK_EX | LOCK_NB;
    for (;;) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        int locked;
        do {
            locked = ::flock(fd_, operation);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            error_ = errno;
            ::close(fd_);
            fd_ = -1;
            return;
        }
        // A holder that removed the file while this one waited left us a
        // lock on a file no one else can find: open the path anew.
        if (stillNamedBy(fd_, path)) return;
        ::close(fd_);
    }
}

FileLock::~FileLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
}

void FileLock::releaseAndRemove() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

int appendDurably(const std::string& path, std::string_view text) {
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    int error = writeAll(fd, text);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && !existed) {
        // A new file's name lives in its folder, which has to reach the disk too.
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            if (::fsync(folderFd) != 0) error = errno;
            ::close(folderFd);
        }
    }
    return error;
}

}  // namespace platform
