#include "simulator/replacing_symlink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace simulator {

ReplacingSymlink::~ReplacingSymlink() { remove(); }

std::string ReplacingSymlink::create(const std::string& path, const std::string& target) {
    remove();
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
        return "'" + path + "' exists and is not a symbolic link; it is not replaced";
    // Made under a temporary name and renamed over the old link, so that the
    // name never points nowhere.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    if (::symlink(target.c_str(), temporary.c_str()) != 0)
        return "cannot create a symbolic link at '" + path + "': " + std::strerror(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(temporary.c_str());
        return "cannot create a symbolic link at '" + path + "': " + std::strerror(e);
    }
    path_ = path;
    target_ = target;
    return {};
}

void ReplacingSymlink::remove() {
    if (path_.empty()) return;
    char buffer[4096];
    const ssize_t n = ::readlink(path_.c_str(), buffer, sizeof buffer);
    if (n >= 0 && std::string(buffer, static_cast<std::size_t>(n)) == target_) ::unlink(path_.c_str());
    path_.clear();
    target_.clear();
}

}  // namespace simulator
