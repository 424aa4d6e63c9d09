#pragma once
// Reading a whole file into memory, with the system's reason on failure.
#include <string>

namespace tavrix {

// Returns 0, or the errno value that stopped the reading (a missing file,
// no permission, a folder).
int readWholeFile(const std::string& path, std::string& text);

}  // namespace tavrix
