#pragma once
// Writes the method window's edits back into a method file's text, keeping
// everything else as the user wrote it: other sections, comments, the order
// of keys, the lines of keys that did not change, and the file's line ends
// (a CR LF file stays CR LF, new lines included).
//
// A changed key's line keeps its own layout: what stands before the value,
// and the blanks and comment after it (the comment stays in its column while
// the value leaves room for it, one blank after the value otherwise). The
// value is between quotes when the line had them, or when it would otherwise
// read differently: blanks at either end, a ';' after a blank, a leading
// quote. A key the section does not have yet is added after the section's
// last key.
//
// Every function returns the new text, or what is wrong: "line 7: ...", or a
// section or key that is not in the text.
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace host {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

struct SectionChanges {
    std::string section;
    KeyValues values;  // key, new value
    // The values stand as the file writes them (a variable's "text" with its
    // quotes, 12, Function(a, b)): written as they are, never quoted.
    bool asWritten = false;
};

struct MethodTextError {
    std::string message;
};

using MethodTextResult = std::variant<std::string, MethodTextError>;

// Changed and new keys. A value with a line end is refused: the file could
// not hold it.
MethodTextResult updateMethodText(const std::string& text, const std::vector<SectionChanges>& changes);

// A new section at the end of the text, after a blank line, with its keys in
// the order given. A section of that name already there is refused.
MethodTextResult addSection(const std::string& text, const std::string& section, const KeyValues& values,
                            bool asWritten = false);

// Takes out a section's header and its lines up to its last key, with the
// comments among them; the comment lines after its last key stay, as they
// usually belong to the next section.
MethodTextResult removeSection(const std::string& text, const std::string& section);

// Swaps two sections' lines (header to last key) in place.
MethodTextResult swapSections(const std::string& text, const std::string& first, const std::string& second);

// Takes a key's line out of its section.
MethodTextResult removeKey(const std::string& text, const std::string& section, const std::string& key);

// Swaps two keys' lines of one section, each with its comment.
MethodTextResult swapKeys(const std::string& text, const std::string& section, const std::string& first,
                          const std::string& second);

}  // namespace host
