#pragma once
// The file a command takes its input from (restore, firmware), read once:
// opened without waiting (a pipe without a writer, a terminal), refused
// unless it is a regular file, and read whole into memory with a bound.
// Everything after (the checks, the transfer) works on that text, so a file
// that changes, or a process substitution, is never read twice.
#include <cstddef>
#include <optional>
#include <string>

namespace tavrix {

struct InputFile {
    std::string path;  // as the user named it, for messages
    std::string text;
};

// Reads `path` into `file`; returns why it cannot be used ("it is a pipe
// (FIFO), not a regular file", "No such file or directory", "it is larger
// than N bytes"), or nothing.
std::optional<std::string> readInputFile(const std::string& path, std::size_t maxBytes, InputFile& file);

}  // namespace tavrix
