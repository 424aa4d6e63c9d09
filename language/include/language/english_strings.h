#pragma once
// The English texts of the program's string table, by string id.
#include <span>

namespace language {

struct EnglishString {
    int id;
    const char* text;
};

// Every entry, in ascending id order.
std::span<const EnglishString> englishStringTable();

}  // namespace language

// The English text of a string id, or nullptr when the table has no such id.
const char* englishString(int id);
