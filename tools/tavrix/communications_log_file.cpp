#include "communications_log_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavrix {

std::string saveCommunicationsLog(const std::string& path, const std::vector<std::string>& lines) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return std::strerror(errno);
    bool ok = true;
    for (const auto& line : lines) ok = ok && std::fprintf(file, "%s\n", line.c_str()) >= 0;
    // Errors of buffered writes may show only when the file is closed.
    const int writeError = ok ? 0 : errno;
    const bool closed = std::fclose(file) == 0;
    if (!ok) return std::strerror(writeError != 0 ? writeError : EIO);
    if (!closed) return std::strerror(errno);
    return {};
}

}  // namespace tavrix
