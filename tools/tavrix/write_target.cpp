#include "write_target.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "platform/atomic_file.h"

namespace tavrix {
namespace {

namespace fs = std::filesystem;

std::string resolved(const std::string& path) {
    const platform::ReplacementTarget target = platform::replacementTarget(path);
    std::error_code ec;
    const fs::path full = fs::weakly_canonical(fs::absolute(target.error == 0 ? target.path : path, ec), ec);
    return full.lexically_normal().string();
}

}  // namespace

std::optional<std::string> writeTargetProblem(const std::string& path, std::size_t bytes) {
    const platform::ReplacementTarget target = platform::replacementTarget(path);
    if (target.error != 0) return std::string(std::strerror(target.error));
    // Where a link leads, when the name given is one.
    const std::string leadsTo = target.path == path ? std::string() : " (it leads to " + target.path + ")";
    if (target.exists) {
        if (S_ISDIR(target.info.st_mode)) return "it is a folder" + leadsTo;
        if (!S_ISREG(target.info.st_mode)) return "it is not a regular file" + leadsTo;
        // A file without any write permission is one someone meant to keep
        // as it is (the permission bits count, not only access(), which lets
        // root pass).
        if ((target.info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "it is read-only" + leadsTo;
    }
    bool inFolder = false;
    if (const int error = platform::tryFileReplacement(path, bytes, &inFolder)) {
        if (!inFolder) return std::strerror(error) + leadsTo;
        const fs::path folder = fs::path(target.path).parent_path();
        return std::string(std::strerror(error)) + " (folder " + (folder.empty() ? "." : folder.string()) + ")";
    }
    return std::nullopt;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return resolved(a) == resolved(b);
}

}  // namespace tavrix
