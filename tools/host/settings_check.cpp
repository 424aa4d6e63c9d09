/*
 * Checks the settings of a method section against the keys a class writes. keyKindsOf reads, from
 * storage the class has written, each key and whether its written value is a whole number.
 * checkSettings then reports the first setting whose key is neither such a key nor one the host
 * handles, or whose value is not a whole number where the written one was. storageOf turns
 * settings back into storage.
 */
#include "settings_check.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace host {

// The whole text must parse: "-12" passes, while "12 ", "1e3" and an out-of-range value (errno
// ERANGE) fail.
bool isWholeNumber(const std::string& text) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    std::strtol(text.c_str(), &end, 10);
    // strtol skips leading blanks; the value must not start with one.
    return errno == 0 && *end == '\0' && text.front() != ' ' && text.front() != '\t';
}

KeyKinds keyKindsOf(const IniStorage& written) {
    KeyKinds kinds;
    std::istringstream lines(written.toText());
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        // A key written twice keeps the kind of its later value.
        kinds[line.substr(0, equals)] = isWholeNumber(line.substr(equals + 1));
    }
    return kinds;
}

std::optional<std::string> checkSettings(const std::string& section, const Settings& settings,
                                         const KeyKinds& kinds, const std::set<std::string>& hostKeys) {
    for (const auto& [key, value] : settings) {
        if (hostKeys.contains(key)) continue;
        const auto kind = kinds.find(key);
        if (kind == kinds.end()) {
            std::string known;
            for (const auto& [name, number] : kinds) known += (known.empty() ? "" : ", ") + name;
            for (const std::string& name : hostKeys) known += (known.empty() ? "" : ", ") + name;
            return "[" + section + "] " + key + ": not a key of this class (its keys: " + known + ")";
        }
        if (kind->second && !isWholeNumber(value))
            return "[" + section + "] " + key + ": '" + value + "' is not a whole decimal number";
    }
    return std::nullopt;
}

IniStorage storageOf(const Settings& settings) {
    IniStorage storage;
    for (const auto& [key, value] : settings) storage.setValue(key, value);
    return storage;
}

}  // namespace host
