/*
 * Finds which processes hold a serial device, and names them. It scans each /proc/<pid>/fd folder
 * for a descriptor on the same device, and reads LCK..<name> lock files in the given folders for a
 * live owner. The process ids are merged, sorted, deduplicated and paired with program names.
 * describePortHolders turns that list into a sentence, and describeHoldersOfBusyPort runs the
 * search only for EBUSY.
 */
#include "platform/port_holder.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace platform {
namespace {

// Character devices match by device number, so two nodes for one tty match even with different
// inodes; other files match by device and inode.
bool sameFile(const struct stat& a, const struct stat& b) {
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An empty name is not a number; this keeps "." and ".." out of the /proc and fd scans.
bool isNumber(const char* text) {
    if (*text == '\0') return false;
    for (; *text != '\0'; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

// The file name of the program the process was started as: the first word
// of its command line, else its short name.
std::string programName(long pid) {
    // For example, pid 1234 whose cmdline starts "/usr/bin/minicom" gives "minicom"; an empty or
    // unreadable cmdline falls back to comm.
    const std::string base = "/proc/" + std::to_string(pid);
    std::ifstream commandLine(base + "/cmdline", std::ios::binary);
    std::string first;
    if (commandLine && std::getline(commandLine, first, '\0') && !first.empty())
        return first.substr(first.find_last_of('/') + 1);
    std::ifstream shortName(base + "/comm");
    std::string name;
    std::getline(shortName, name);
    return name.empty() ? "an unknown program" : name;
}

bool holdsFile(const std::string& fdFolder, const struct stat& device) {
    // The deleter closes the directory on every return path.
    std::unique_ptr<DIR, int (*)(DIR*)> fds(::opendir(fdFolder.c_str()), ::closedir);
    if (!fds) return false;  // another user's process, or gone
    while (const dirent* entry = ::readdir(fds.get())) {
        if (!isNumber(entry->d_name)) continue;
        struct stat open {};
        // stat follows the fd link to the opened file itself; a descriptor closed meanwhile just
        // fails stat and is skipped.
        if (::stat((fdFolder + "/" + entry->d_name).c_str(), &open) == 0 && sameFile(open, device)) return true;
    }
    return false;
}

std::vector<long> processesWithFileOpen(const struct stat& device) {
    std::vector<long> pids;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) return pids;
    while (const dirent* entry = ::readdir(proc.get())) {
        if (!isNumber(entry->d_name)) continue;
        if (holdsFile(std::string("/proc/") + entry->d_name + "/fd", device)) pids.push_back(std::atol(entry->d_name));
    }
    return pids;
}

// Signal 0 only tests for existence, and EPERM means the process exists under another user. A pid
// of 0 or below, as returned for an unreadable lock file, is refused before kill, where it would
// address a process group.
bool isAlive(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

}  // namespace

// A four-byte lock file is text only when every byte is a digit, a space or
// a newline: a binary id's bytes may well include a digit's code (12345 is
// "90" and two zero bytes).
long lockFileOwner(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (text.size() == sizeof(int32_t) && text.find_first_not_of("0123456789 \n") != std::string::npos) {
        int32_t pid = 0;
        std::memcpy(&pid, text.data(), sizeof pid);
        return pid;
    }
    // Leading spaces are skipped, so "  4321\n" gives 4321; an empty file or one starting with
    // another character gives 0.
    const auto digits = text.find_first_not_of(' ');
    if (digits == std::string::npos || text[digits] < '0' || text[digits] > '9') return 0;
    return std::atol(text.c_str() + digits);
}

std::vector<PortHolder> findPortHolders(const std::string& devicePath, const std::vector<std::string>& lockFolders) {
    std::vector<long> pids;
    struct stat device {};
    // If stat fails, no descriptor scan is done, but the lock files are still read.
    if (::stat(devicePath.c_str(), &device) == 0) pids = processesWithFileOpen(device);
    // "/dev/ttyUSB0" gives "ttyUSB0", so the lock file read is "<folder>/LCK..ttyUSB0".
    const std::string deviceName = devicePath.substr(devicePath.find_last_of('/') + 1);
    for (const std::string& folder : lockFolders) {
        const long owner = lockFileOwner(folder + "/LCK.." + deviceName);
        if (isAlive(owner)) pids.push_back(owner);
    }
    std::sort(pids.begin(), pids.end());
    // A process found both through its descriptors and through a lock file is listed once.
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    std::vector<PortHolder> holders;
    for (long pid : pids) holders.push_back({pid, programName(pid)});
    return holders;
}

std::string describePortHolders(const std::vector<PortHolder>& holders) {
    if (holders.empty()) return {};
    std::string text = "The port is held by ";
    for (std::size_t i = 0; i < holders.size(); ++i) {
        // With three holders the text reads "A (process 1), B (process 2) and C (process 3)".
        if (i > 0) text += i + 1 == holders.size() ? " and " : ", ";
        text += holders[i].name + " (process " + std::to_string(holders[i].pid) + ")";
    }
    return text + ".";
}

std::string describeHoldersOfBusyPort(int error, const std::string& devicePath) {
    // Only a busy port with a known path is searched; any other error gives an empty string.
    if (error != EBUSY || devicePath.empty()) return {};
    return describePortHolders(findPortHolders(devicePath));
}

}  // namespace platform
