/*
 * Keeps text values in a map sorted by key and parses numbers through parseWholeNumber. It records
 * what getNumber refused and turns the map into "key=value" lines and back.
 */
#include "basekit/ini_storage.h"

#include <sstream>

std::string IniStorage::getValue(const std::string& key, const std::string& defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

std::string IniStorage::getValue(const std::string& key, const char* defaultValue) const {
    return getValue(key, std::string(defaultValue));
}

long IniStorage::getValue(const std::string& key, long defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // Text that is not a whole number falls back silently. For example, "12" gives 12, while " 12"
    // or "0x10" gives defaultValue.
    return parseWholeNumber(it->second).value_or(defaultValue);
}

long IniStorage::getNumber(const std::string& key, long defaultValue, NumberRange range) {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const std::optional<long> value = parseWholeNumber(it->second);
    // With kFlagRange, a stored "2" parses but is out of range. That records "Key: '2' is not 0 or
    // 1" and returns defaultValue.
    if (value && range.contains(*value)) return *value;
    // Each refused read appends a problem, so reading the same bad key twice records it twice.
    problems_.push_back(key + ": '" + it->second + "' is not " + range.text());
    return defaultValue;
}

void IniStorage::setValue(const std::string& key, const std::string& value) { values_[key] = value; }
void IniStorage::setValue(const std::string& key, const char* value) { values_[key] = value; }
void IniStorage::setValue(const std::string& key, long value) { values_[key] = std::to_string(value); }
bool IniStorage::hasKey(const std::string& key) const { return values_.count(key) != 0; }

std::string IniStorage::toText() const {
    std::string out;
    // Lines come out in key order, because the map is sorted.
    for (const auto& [k, v] : values_) out += k + "=" + v + "\n";
    return out;
}

IniStorage IniStorage::fromText(const std::string& text) {
    IniStorage s;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Strips the carriage return of a CRLF line end, so it does not end up in the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto eq = line.find('=');
        // Skips lines without '=' and lines with an empty key. Only the first '=' splits a line,
        // so a value may itself hold '=', and a later line with the same key wins.
        if (eq == std::string::npos || eq == 0) continue;
        s.values_[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return s;
}
