/*
 * Reads and writes an INI-style profile of [section] headers and name=value lines. Every read and
 * every write loads the whole file afresh with readLines and locates the section and entry with
 * find, so nothing is cached between calls and changes made by others in between are seen. A write
 * edits the loaded lines in memory, then replaces the whole file through writeFileAtomically after
 * creating its folder. Section and entry names match without regard to case.
 */
#include "platform/app_profile.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/atomic_file.h"

namespace platform {
namespace {

std::string trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Folds only ASCII letters, comparing byte by byte.
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A file that cannot be opened reads as no lines, so a missing profile acts as an empty one. A
// trailing carriage return is dropped so that CRLF files match too.
std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The name inside the brackets is trimmed as well, so "[ Main ]" names Main.
std::optional<std::string> sectionName(const std::string& line) {
    const std::string t = trimmed(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return trimmed(t.substr(1, t.size() - 2));
    return std::nullopt;
}

// The index of the entry's line in the section, or of the section's header
// (entry not found), or nothing (section not found). `sectionEnd` receives the
// index after the section's last line.
struct Place {
    std::optional<std::size_t> header;
    std::optional<std::size_t> entry;
    std::size_t sectionEnd = 0;
};

// Only the first section with the name is searched, because the next header ends the scan, and the
// first matching entry in it wins. For lines [a], x=1, a blank line and [b], with section a: the
// header is 0, entry x is at 1 and sectionEnd is 2, so a new entry lands before the blank line.
Place find(const std::vector<std::string>& lines, const std::string& section, const std::string& entry) {
    Place place;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionName(lines[i])) {
            if (inSection) break;
            inSection = sameName(*name, section);
            if (inSection) place.header = i;
            continue;
        }
        if (!inSection) continue;
        if (!trimmed(lines[i]).empty()) place.sectionEnd = i + 1;  // new entries go after the last line
        const auto eq = lines[i].find('=');
        if (eq != std::string::npos && !place.entry && sameName(trimmed(lines[i].substr(0, eq)), entry)) place.entry = i;
    }
    // A section holding only blank lines, or none, takes new entries straight below its header.
    if (place.header && place.sectionEnd == 0) place.sectionEnd = *place.header + 1;
    return place;
}

bool writeLines(const std::string& path, const std::vector<std::string>& lines) {
    std::error_code ec;
    const auto folder = std::filesystem::path(path).parent_path();
    // Makes the folder for a first write; if it cannot be made, the write below fails.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    std::string text;
    for (const auto& line : lines) text += line + '\n';
    if (const int error = writeFileAtomically(path, text)) {
        errno = error;
        return false;
    }
    return true;
}

}  // namespace

AppProfile::AppProfile(std::string filePath) : path_(std::move(filePath)) {}

// Uses $XDG_CONFIG_HOME, else $HOME/.config, else the current folder, with an empty variable
// counting as unset; program prog gives .../prog.ini.
std::string AppProfile::defaultPath(const std::string& programName) {
    std::filesystem::path folder;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        folder = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::filesystem::path(home) / ".config";
    else
        folder = ".";
    return (folder / (programName + ".ini")).string();
}

std::string AppProfile::getProfileString(const std::string& section, const std::string& entry,
                                         const std::string& defaultValue) const {
    const auto lines = readLines(path_);
    const Place place = find(lines, section, entry);
    if (!place.entry) return defaultValue;
    const std::string& line = lines[*place.entry];
    // The value is everything after the first '=', trimmed: "a = b=c " yields "b=c".
    return trimmed(line.substr(line.find('=') + 1));
}

int AppProfile::getProfileInt(const std::string& section, const std::string& entry, int defaultValue) const {
    const std::string text = getProfileString(section, entry, "");
    if (text.empty()) return defaultValue;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Leading digits are enough: "42px" gives 42, while "px" gives the default, as does a value
    // outside the int32 range.
    if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return defaultValue;
    return static_cast<int>(value);
}

bool AppProfile::writeProfileString(const std::string& section, const std::string& entry, const std::string& value) {
    auto lines = readLines(path_);
    const Place place = find(lines, section, entry);
    const std::string line = entry + "=" + value;
    if (place.entry) {
        std::string& existing = lines[*place.entry];
        // Keeps everything up to and including '=', so the name's case and spacing stay as they
        // were.
        existing = existing.substr(0, existing.find('=') + 1) + value;  // the name keeps its spelling
    }
    else if (place.header)
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.sectionEnd), line);
    else {
        // A blank line separates a new section from the text above it, unless the file already
        // ends with one.
        if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
        lines.push_back("[" + section + "]");
        lines.push_back(line);
    }
    return writeLines(path_, lines);
}

bool AppProfile::writeProfileInt(const std::string& section, const std::string& entry, int value) {
    return writeProfileString(section, entry, std::to_string(value));
}

}  // namespace platform
