#include "simulator/replacing_symlink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace simulator {

ReplacingSymlink::~ReplacingSymlink() { remove(); }

std::string ReplacingSymlink::claim(const std::string& path) {
    remove();
    const std::string lockPath = path + ".lock";
    auto lock = std::make_unique<platform::FileLock>(lockPath, platform::LockWait::Refuse);
    if (lock->error() == EWOULDBLOCK)
        return "'" + path + "' belongs to another running simulator (it holds '" + lockPath +
               "'); nothing was changed";
    if (lock->error() != 0)
        return "cannot create the lock file '" + lockPath + "': " + std::strerror(lock->error());
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        lock->releaseAndRemove();
        return "'" + path + "' exists and is not a symbolic link; it is not replaced";
    }
    path_ = path;
    lock_ = std::move(lock);
    return {};
}

std::string ReplacingSymlink::create(const std::string& target) {
    if (!lock_) return "no path was claimed for the symbolic link";
    // Made under a temporary name and renamed over the old link, so that the
    // name never points nowhere.
    const std::string temporary = path_ + ".tmp" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    if (::symlink(target.c_str(), temporary.c_str()) != 0)
        return "cannot create a symbolic link at '" + path_ + "': " + std::strerror(errno);
    if (::rename(temporary.c_str(), path_.c_str()) != 0) {
        const int e = errno;
        ::unlink(temporary.c_str());
        return "cannot create a symbolic link at '" + path_ + "': " + std::strerror(e);
    }
    target_ = target;
    return {};
}

void ReplacingSymlink::remove() {
    if (!path_.empty() && !target_.empty()) {
        char buffer[4096];
        const ssize_t n = ::readlink(path_.c_str(), buffer, sizeof buffer);
        if (n >= 0 && std::string(buffer, static_cast<std::size_t>(n)) == target_) ::unlink(path_.c_str());
    }
    // The link goes before the claim: whoever claims the name next finds
    // no link of ours that could still vanish under theirs.
    if (lock_) lock_->releaseAndRemove();
    lock_.reset();
    path_.clear();
    target_.clear();
}

}  // namespace simulator
