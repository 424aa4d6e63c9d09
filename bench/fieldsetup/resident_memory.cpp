/*
 * Reads a process's resident memory from Linux /proc: the VmRSS total from status, and Rss summed
 * per mapped path from smaps, with unnamed mappings pooled as "[anonymous]".
 */
#include "resident_memory.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace fieldsetup {

long residentKilobytes(long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    // Reached when the file cannot be opened or has no VmRSS line.
    return -1;
}

std::vector<ResidentPart> residentParts(long pid) {
    // smaps: a header line per mapping ("start-end perms offset dev inode
    // [path]"), then "Key: value kB" lines, Rss among them.
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::map<std::string, long> byName;
    std::string current;
    for (std::string line; std::getline(smaps, line);) {
        const auto colon = line.find(':');
        // A field line has its colon before any space ("Rss:   12 kB"), while a header's first
        // colon (in the device "08:01") comes after spaces.
        const bool field = colon != std::string::npos && line.find(' ') > colon;
        if (!field) {
            std::istringstream header(line);
            std::string range, perms, offset, device, inode, path;
            header >> range >> perms >> offset >> device >> inode;
            std::getline(header >> std::ws, path);
            current = path.empty() ? "[anonymous]" : path;
            continue;
        }
        // strtol skips the blanks and stops at " kB", so this adds 12 to the current mapping's
        // name.
        if (line.rfind("Rss:", 0) == 0) byName[current] += std::strtol(line.c_str() + 4, nullptr, 10);
    }
    std::vector<ResidentPart> parts;
    // Names whose total is zero kB are left out.
    for (const auto& [name, kb] : byName)
        if (kb > 0) parts.push_back({name, kb});
    std::sort(parts.begin(), parts.end(), [](const ResidentPart& a, const ResidentPart& b) { return a.kilobytes > b.kilobytes; });
    return parts;
}

}  // namespace fieldsetup
