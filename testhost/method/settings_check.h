#pragma once
// Checks a section's keys against what its object reads. An object's own
// writeConfig names every key it keeps; written by a fresh object, a key
// whose value is a whole number is a number key. A key the object does not
// keep, or a number key whose value is not a whole decimal number (the
// object would read 0 or its default without a word), is refused. The range
// of a number is its object's: readConfig reads it with getNumber, and
// readProblem tells what that refused.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "basekit/ini_storage.h"
#include "method_plan.h"

namespace host {

// Key -> whether it holds a whole number, as a fresh object wrote them.
using KeyKinds = std::map<std::string, bool>;
KeyKinds keyKindsOf(const IniStorage& writtenByFreshObject);

// True for an optional sign and decimal digits that fit a long.
bool isWholeNumber(const std::string& text);

// The first problem, naming the section and key; `hostKeys` are keys the
// host itself reads from the section, accepted as they are.
std::optional<std::string> checkSettings(const std::string& section, const Settings& settings,
                                         const KeyKinds& kinds, const std::set<std::string>& hostKeys = {});

// The first number readConfig refused (out of its setting's range), naming
// the section, the key and the range.
std::optional<std::string> readProblem(const std::string& section, const IniStorage& read);

// The settings as the storage that readConfig reads.
IniStorage storageOf(const Settings& settings);

}  // namespace host
