/*
 * Tells whether the caller may write a path; an empty path never.
 */
#include "platform/file_access.h"

#include <unistd.h>

namespace platform {

bool mayWrite(const std::string& path) { return !path.empty() && ::access(path.c_str(), W_OK) == 0; }

}  // namespace platform
