#pragma once
// Whether the calling process may write at a path (a folder: create files in
// it), as the operating system judges it now.
#include <string>

namespace platform {

// True when `path` exists and the process may write to it. A path that ends
// with a separator must name a folder.
bool mayWrite(const std::string& path);

}  // namespace platform
