#include "write_target.h"

#include <pthread.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "platform/atomic_file.h"
#include "sensorlink/echoed_argument.h"

namespace tavrix {
namespace {

namespace fs = std::filesystem;

// Holds Ctrl-C and SIGTERM back while it exists: one that comes in the middle
// of a trial ends the tool only once the trial's temporary file is gone.
class InterruptsHeldBack {
public:
    InterruptsHeldBack() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~InterruptsHeldBack() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    InterruptsHeldBack(const InterruptsHeldBack&) = delete;
    InterruptsHeldBack& operator=(const InterruptsHeldBack&) = delete;

private:
    sigset_t previous_;
};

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
    const std::string leadsTo =
        target.path == path ? std::string() : " (it leads to " + sensorlink::echoedFileName(target.path) + ")";
    if (target.exists) {
        if (S_ISDIR(target.info.st_mode)) return "it is a folder" + leadsTo;
        if (!S_ISREG(target.info.st_mode)) return "it is not a regular file" + leadsTo;
        // A file without any write permission is one someone meant to keep
        // as it is (the permission bits count, not only access(), which lets
        // root pass).
        if ((target.info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "it is read-only" + leadsTo;
    }
    bool inFolder = false;
    const int error = [&] {
        const InterruptsHeldBack heldBack;
        return platform::tryFileReplacement(path, bytes, &inFolder);
    }();
    if (error != 0) {
        if (!inFolder) return std::strerror(error) + leadsTo;
        const fs::path folder = fs::path(target.path).parent_path();
        return std::string(std::strerror(error)) + " (folder " + (folder.empty() ? "." : sensorlink::echoedFileName(folder.string())) + ")";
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
