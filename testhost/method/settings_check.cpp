/*
 * Checks a section's settings against the keys that a fresh object writes. keyKindsOf turns that
 * written storage into a map from each key to its kind, and checkSettings compares every setting
 * with that map. storageOf builds the storage that readConfig reads, and readProblem reports what
 * that reading refused.
 */
#include "settings_check.h"

#include <sstream>

#include "basekit/whole_number.h"

namespace host {

bool isWholeNumber(const std::string& text) { return parseWholeNumber(text).has_value(); }

KeyKinds keyKindsOf(const IniStorage& written) {
    KeyKinds kinds;
    std::istringstream lines(written.toText());
    // Only key=value lines count; section headers and blank lines have no '=' and are skipped. A
    // repeated key keeps the kind of its last line.
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        kinds[line.substr(0, equals)] = isWholeNumber(line.substr(equals + 1));
    }
    return kinds;
}

std::optional<std::string> readProblem(const std::string& section, const IniStorage& read) {
    // Only the first problem that the storage collected is reported.
    if (read.problems().empty()) return std::nullopt;
    return "[" + section + "] " + read.problems().front();
}

std::optional<std::string> checkSettings(const std::string& section, const Settings& settings,
                                         const KeyKinds& kinds, const std::set<std::string>& hostKeys) {
    for (const auto& [key, value] : settings) {
        if (hostKeys.contains(key)) continue;
        const auto kind = kinds.find(key);
        if (kind == kinds.end()) {
            std::string known;
            // The refusal lists every known key: the class's keys in map order, then the host's.
            for (const auto& [name, number] : kinds) known += (known.empty() ? "" : ", ") + name;
            for (const std::string& name : hostKeys) known += (known.empty() ? "" : ", ") + name;
            return "[" + section + "] " + key + ": not a key of this class (its keys: " + known + ")";
        }
        // Only number keys have their values checked; a text key accepts any value.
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
