#pragma once
// A file that several processes append to, and one of them now and then
// rewrites (a spool of records waiting to be sent): every access holds an
// exclusive lock on a lock file beside it, and every append reaches the disk
// before it returns.
#include <string>
#include <string_view>

namespace platform {

// How a FileLock meets a lock held elsewhere.
enum class LockWait {
    Wait,     // until it is released
    Refuse,   // not at all: error() is EWOULDBLOCK
};

// An exclusive advisory lock (flock) on the file at a path, created when
// missing, held while the object lives. A second lock on the same file, by
// this process or another, waits until the first is released, or with
// LockWait::Refuse fails at once. The lock taken is always on the file that
// the path names when the constructor returns, also when a holder removed
// the file meanwhile (releaseAndRemove).
class FileLock {
public:
    // Takes the lock; check error() for success (0) or the errno value of the
    // step that failed (no lock is held then).
    explicit FileLock(const std::string& path, LockWait wait = LockWait::Wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    int error() const { return error_; }
    // Removes the lock file while the lock is still held, then releases it:
    // for a lock file that only means "in use" while its holder lives.
    void releaseAndRemove();

private:
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
};

// Appends `text` to the file at `path` (created with 0600 when missing, the
// folder holding it must exist) in one write, and flushes the file, and a
// new file's folder entry, to the disk. Returns 0, or the errno value of the
// step that failed. The caller holds the file's lock when others may rewrite it.
int appendDurably(const std::string& path, std::string_view text);

}  // namespace platform
