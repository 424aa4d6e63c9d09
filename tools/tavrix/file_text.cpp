/*
 * Reads a file in binary mode, 8 KiB at a time, into text, and returns 0 or the errno that stopped
 * it.
 */
#include "file_text.h"

#include <cerrno>
#include <cstdio>

namespace tavrix {

int readWholeFile(const std::string& path, std::string& text) {
    text.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return errno;
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    // A read error with errno 0 still yields EIO, so a failure never returns 0.
    const int error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
    std::fclose(file);
    return error;
}

}  // namespace tavrix
