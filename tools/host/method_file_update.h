#pragma once
// Writes changed settings back into a method file's text, keeping everything
// else as the user wrote it: other sections, comments, the order of keys,
// and the lines of keys that did not change.
//
// A changed key's line becomes "key=value" (between quotes when the line had
// them, or when the value would otherwise read differently: blanks at either
// end, a ';' after a blank, a leading quote); a key the section does not have
// yet is added after the section's last key.
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace host {

struct SectionChanges {
    std::string section;
    std::vector<std::pair<std::string, std::string>> values;  // key, new value
};

struct MethodTextError {
    std::string message;
};

// The new text, or what is wrong ("line 7: ...", or a section that is not in
// the text). A value with a line end is refused: the file could not hold it.
std::variant<std::string, MethodTextError> updateMethodText(const std::string& text,
                                                        const std::vector<SectionChanges>& changes);

}  // namespace host
