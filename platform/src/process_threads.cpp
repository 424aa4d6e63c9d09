#include "platform/process_threads.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace platform {

std::vector<std::string> threadNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        // A thread that ends meanwhile leaves no name to read; it is not counted.
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name)) names.push_back(name);
    }
    return names;
}

}  // namespace platform
