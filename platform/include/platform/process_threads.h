#pragma once
// The threads of this process, as the system lists them.
#include <string>
#include <vector>

namespace platform {

// The names of this process's threads (the system keeps the first 15
// characters of each). Empty when the list cannot be read.
std::vector<std::string> threadNames();

}  // namespace platform
