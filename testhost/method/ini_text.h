#pragma once
// The host's configuration files: sections of key=value lines, in order.
//
//   [Device Supply]            ; a comment after blanks, or on a line of its own
//   Class=SimulatedPowerSupply
//   Serial="12345678"          ; a quoted value: the text between the quotes
//   OffCommand=OUTP OFF;*WAI   ; a ';' right after other text is part of the value
//
// Names and values are trimmed of blanks; section names and keys compare
// exactly (letter case included), as the objects that read them do. A key
// twice in a section, a section twice, a key before any section, a quote left
// open or a line of another form is refused with its line number.
//
// Parsing and finding take time in proportion to the text: sections and keys
// are found through a hash index that parseIniText builds, so a file of a
// hundred thousand keys parses as fast per key as one of ten.
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace host {

struct IniEntry {
    std::string key;
    std::string value;
    bool quoted = false;  // written between double quotes
    int line = 0;
};

struct IniSection {
    std::string name;
    int line = 0;
    std::vector<IniEntry> entries;
    std::unordered_map<std::string, std::size_t> byKey;  // key -> position in entries

    const IniEntry* find(const std::string& key) const;
};

struct IniText {
    std::vector<IniSection> sections;
    std::unordered_map<std::string, std::size_t> byName;  // name -> position in sections

    const IniSection* find(const std::string& name) const;
};

// The parsed text, or what is wrong ("line 7: ...").
std::variant<IniText, std::string> parseIniText(const std::string& text);

}  // namespace host
