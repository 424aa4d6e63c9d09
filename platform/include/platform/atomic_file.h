#pragma once
// Writing a whole file or nothing: the content goes to a temporary file of a
// unique name, created exclusively beside the file it replaces, is flushed
// to the disk, and is renamed over the file only when complete. A reader
// sees the old file or the new one, never half of either, and a failure
// leaves the old file as it was.
#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Replaces the content of the file at `path` with `content`. Returns 0, or
// the errno value of the step that failed; no temporary file is left behind.
//
// - A symbolic link at `path` (or a chain of them) is followed: the file it
//   names is replaced and the link stays.
// - An existing file keeps its permission bits (and, where the system lets
//   the caller, its owner and group); a new file gets 0666 less the umask.
// - An existing file that the caller may not write (access W_OK) is refused
//   with that errno (EACCES, EROFS), as writing it in place would be.
// - A folder is refused with EISDIR, any other existing file that is not a
//   regular file (a device, a pipe) with EINVAL: neither can be replaced.
// - No other name in the folder is touched, whatever it is (a file named
//   like a temporary, a symbolic link).
int writeFileAtomically(const std::string& path, std::string_view content);

// The file that writing `path` replaces: where its symbolic links lead.
struct ReplacementTarget {
    int error = 0;       // 0, or the errno value met following the links (ELOOP, ENAMETOOLONG, ...)
    std::string path;    // the file at the end of the links (`path` itself when it is no link)
    bool exists = false;
    struct stat info {};  // when it exists
};
ReplacementTarget replacementTarget(const std::string& path);

// Tries what writeFileAtomically(path, content of `bytes` bytes) does before
// its rename, without touching the target or leaving anything behind: the
// links are followed and the target checked as the write checks it, and a
// temporary file is created in the target's folder, given room for `bytes`
// bytes and removed. Returns 0, or the errno value the write would meet
// (ENOENT for a missing folder, ENOSPC for a full disk, ELOOP, ...);
// `inFolder`, when given, tells whether the error came from the folder
// (creating or filling the temporary file) rather than from the target.
int tryFileReplacement(const std::string& path, std::size_t bytes, bool* inFolder = nullptr);

}  // namespace platform
