#pragma once
// The configuration of one object: named text values. What writeConfig
// stores comes back unchanged in readConfig; a missing key yields the default.
//
// Numbers that users write (a method file's keys) are read with getNumber,
// which takes only a whole decimal number within the setting's range and
// keeps what it refused in problems(), so that whoever filled the storage
// can refuse the settings naming the key and the range.
#include <map>
#include <string>
#include <vector>

#include "basekit/whole_number.h"

class IniStorage {
public:
    std::string getValue(const std::string& key, const std::string& defaultValue) const;
    std::string getValue(const std::string& key, const char* defaultValue) const;
    // A number a program wrote itself: the default for a missing key or any
    // text but a whole number.
    long getValue(const std::string& key, long defaultValue) const;
    // A setting's number: the default for a missing key; for a value that is
    // not a whole number within `range` also the default, and the problem
    // "Key: 'value' is not a whole number from MIN to MAX" (or "is not 0 or
    // 1" for a flag) is kept.
    long getNumber(const std::string& key, long defaultValue, NumberRange range);
    // What getNumber refused, in the order read.
    const std::vector<std::string>& problems() const { return problems_; }
    void setValue(const std::string& key, const std::string& value);
    void setValue(const std::string& key, const char* value);
    void setValue(const std::string& key, long value);
    bool hasKey(const std::string& key) const;

    // "key=value" lines; values may hold any character but a line end.
    std::string toText() const;
    static IniStorage fromText(const std::string& text);

private:
    std::map<std::string, std::string> values_;
    std::vector<std::string> problems_;
};
