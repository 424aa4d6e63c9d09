#pragma once
// The configuration of one object: named text values. What writeConfig
// stores comes back unchanged in readConfig; a missing key yields the default.
#include <map>
#include <string>

class IniStorage {
public:
    std::string getValue(const std::string& key, const std::string& defaultValue) const;
    std::string getValue(const std::string& key, const char* defaultValue) const;
    long getValue(const std::string& key, long defaultValue) const;
    void setValue(const std::string& key, const std::string& value);
    void setValue(const std::string& key, const char* value);
    void setValue(const std::string& key, long value);
    bool hasKey(const std::string& key) const;

    // "key=value" lines; values may hold any character but a line end.
    std::string toText() const;
    static IniStorage fromText(const std::string& text);

private:
    std::map<std::string, std::string> values_;
};
