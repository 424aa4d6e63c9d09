#pragma once
// Saving the communications log as a text file.
#include <string>
#include <vector>

namespace tavrix {

// Writes one line per entry with "\n" line ends, replacing the file.
// Returns an empty text on success, else the reason it failed.
std::string saveCommunicationsLog(const std::string& path, const std::vector<std::string>& lines);

}  // namespace tavrix
