#include "platform/registry.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "platform/whole_file.h"

namespace platform {
namespace {

std::string_view trim(std::string_view s) {
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && lowered(a) == lowered(b);
}

// The form in which key paths are compared: no letter case, no backslash at
// either end.
std::string normalizedKeyPath(std::string_view path) {
    path = trim(path);
    while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    return lowered(path);
}

std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

RegistryFile RegistryFile::fromText(const std::string& text) {
    RegistryFile file;
    Key* current = nullptr;  // values before the first section belong to no key
    std::istringstream in(text);
    bool firstLine = true;
    for (std::string raw; std::getline(in, raw); firstLine = false) {
        std::string_view line = raw;
        if (firstLine && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);  // UTF-8 byte order mark
        line = trim(line);  // also drops the CR of a CRLF line end
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const auto close = line.rfind(']');
            const std::string key = close == std::string_view::npos ? std::string() : normalizedKeyPath(line.substr(1, close - 1));
            current = key.empty() ? nullptr : &file.keys_[key];
            continue;
        }
        const auto equals = line.find('=');
        if (current == nullptr || equals == std::string_view::npos) continue;
        const std::string_view name = trim(line.substr(0, equals));
        if (name.empty()) continue;
        const std::string value(unquoted(trim(line.substr(equals + 1))));
        // A name given twice keeps its first place and its last value.
        auto& values = current->values;
        const auto same = std::find_if(values.begin(), values.end(),
                                       [&](const auto& v) { return equalIgnoringCase(v.first, name); });
        if (same != values.end())
            same->second = value;
        else
            values.emplace_back(std::string(name), value);
    }
    return file;
}

RegistryFile RegistryFile::load(const std::string& path) {
    std::string text;
    if (readWholeFile(path, kMaxFileBytes, text) != 0) return {};
    return fromText(text);
}

bool RegistryFile::hasKey(const std::string& keyPath) const {
    const std::string key = normalizedKeyPath(keyPath);
    if (key.empty()) return false;
    // A key exists when it holds values or when a key below it does. Keys
    // below it sort from "key\" on; a sibling such as "key2" sorts between
    // the key and them, so look from "key\", not from the key.
    if (keys_.contains(key)) return true;
    const std::string below = key + '\\';
    const auto at = keys_.lower_bound(below);
    return at != keys_.end() && at->first.starts_with(below);
}

std::optional<std::string> RegistryFile::value(const std::string& keyPath, const std::string& name) const {
    const auto key = keys_.find(normalizedKeyPath(keyPath));
    if (key == keys_.end()) return std::nullopt;
    for (const auto& [valueName, data] : key->second.values)
        if (equalIgnoringCase(valueName, name)) return data;
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> RegistryFile::values(const std::string& keyPath) const {
    const auto key = keys_.find(normalizedKeyPath(keyPath));
    if (key == keys_.end()) return {};
    return key->second.values;
}

std::string executableDirectory() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

std::string registryFilePath() {
    if (const char* named = std::getenv("VELMOR_REGISTRY"); named != nullptr && *named != '\0') return named;
    if (const std::string programFolder = executableDirectory(); !programFolder.empty()) {
        const auto besideInstallation =
            (std::filesystem::path(programFolder) / ".." / "etc" / "velmor" / "registry.ini").lexically_normal();
        std::error_code error;
        if (std::filesystem::is_regular_file(besideInstallation, error)) return besideInstallation.string();
    }
    return "/etc/velmor/registry.ini";
}

RegistryFile machineRegistry() { return RegistryFile::load(registryFilePath()); }

}  // namespace platform
