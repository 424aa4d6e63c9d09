#include "platform/user_data_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/file_access.h"
#include "platform/whole_file.h"

namespace platform {

namespace {

// Data files that are copied are small (a demonstration file holds a few
// dozen lines); anything larger is not what the program installed.
constexpr std::size_t kLargestCopy = 1 << 20;

// A file that may not be written, or that has no write permission at all
// (root may write it, but it is meant to stay as it is), is not played in
// place: the player never changes a file's permission bits.
bool needsUserCopy(const std::string& installedPath) {
    struct stat status {};
    if (::stat(installedPath.c_str(), &status) != 0) return false;
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || !mayWrite(installedPath);
}

}  // namespace

std::string userDataFolder(const std::string& programName) {
    std::filesystem::path folder;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        folder = data;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::filesystem::path(home) / ".local" / "share";
    else
        folder = ".";
    return (folder / programName).string();
}

int copyOnce(const std::string& installedPath, const std::string& copyPath) {
    std::error_code error;
    if (std::filesystem::exists(copyPath, error)) return 0;
    std::string content;
    if (const int readError = readWholeFile(installedPath, kLargestCopy, content)) return readError;
    std::filesystem::create_directories(std::filesystem::path(copyPath).parent_path(), error);
    if (error) return error.value();
    return writeFileAtomically(copyPath, content);
}

std::string userWritableDataFile(const std::string& installedPath, const std::string& programName) {
    if (installedPath.empty() || !needsUserCopy(installedPath)) return installedPath;
    const std::string copyPath =
        (std::filesystem::path(userDataFolder(programName)) / std::filesystem::path(installedPath).filename()).string();
    return copyOnce(installedPath, copyPath) == 0 ? copyPath : installedPath;
}

}  // namespace platform
