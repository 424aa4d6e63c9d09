#pragma once
// A string table that a test puts in front of the resource chain for its
// own life.
#include <initializer_list>
#include <vector>

#include "platform/resource_chain.h"

namespace uikit::testing {

class TestStringTable {
public:
    TestStringTable(std::initializer_list<platform::StringResource> strings, int languageId = 1033)
        : strings_(strings), table_{languageId, strings_} {
        platform::addStringTable(&table_);
    }
    ~TestStringTable() { platform::removeStringTable(&table_); }
    TestStringTable(const TestStringTable&) = delete;
    TestStringTable& operator=(const TestStringTable&) = delete;

private:
    std::vector<platform::StringResource> strings_;
    platform::StringTable table_;
};

}  // namespace uikit::testing
