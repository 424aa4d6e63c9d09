#pragma once
// Reading a whole file into memory with a bound, so that a file of the wrong
// kind (a folder, a device such as /dev/zero, a huge log) is refused while it
// is read instead of exhausting memory.
#include <cstddef>
#include <string>

namespace platform {

// Reads the file at `path` into `text`. Returns 0 when the whole file was
// read and it holds at most `maxBytes` bytes; EFBIG when it holds more (the
// reading stops just past the bound); else the errno value that stopped the
// reading (ENOENT, EACCES, EISDIR for a folder, EIO, ...). `text` is empty
// after any failure.
int readWholeFile(const std::string& path, std::size_t maxBytes, std::string& text);

// Why readWholeFile failed, for a message: "it is larger than N bytes" for
// EFBIG, else the system's text of the error.
std::string wholeFileErrorText(int error, std::size_t maxBytes);

}  // namespace platform
