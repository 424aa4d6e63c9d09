#pragma once
// Writing a whole file or nothing: the content goes to a temporary file of a
// unique name, created exclusively beside the file it replaces, is flushed
// to the disk, and is renamed over the file only when complete. A reader
// sees the old file or the new one, never half of either, and a failure
// leaves the old file as it was.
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

}  // namespace platform
