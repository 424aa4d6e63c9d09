#pragma once
// The files the tool writes (a backup, the communications log) are replaced
// whole through platform::writeFileAtomically. Whether such a file can be
// written is tried before the sensor is touched, so that minutes of traffic
// never end in a file that cannot be made.
#include <cstddef>
#include <optional>
#include <string>

namespace tavrix {

// Why `path` cannot be written as a file of `bytes` bytes, or nothing: a
// folder, a device or a file without write permission ("it is read-only")
// in its place (links followed), or what the system says to following the
// links or to a new file of that size in the folder they lead to ("Too many
// levels of symbolic links", "No space left on device (folder F)").
std::optional<std::string> writeTargetProblem(const std::string& path, std::size_t bytes);

// Whether `a` and `b` name the same file: the same device and inode for
// files that exist, else the same path once links are followed and the path
// made absolute.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace tavrix
