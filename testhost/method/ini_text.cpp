/*
 * Turns a configuration text into an IniText in one pass over its lines. Blank and comment lines
 * are skipped, a bracketed line opens a section, and a key=value line joins the section opened
 * last. Each section and entry keeps its 1-based line number, which error messages and the
 * method-file editor use to find the line again. The byName and byKey maps hold positions in the
 * sections and entries vectors and are filled just before each push_back, so a stored position is
 * the new element's index. The first error ends parsing.
 */
#include "ini_text.h"

#include <cctype>
#include <sstream>
#include <string_view>

namespace host {
namespace {

// '\r' counts as a blank, so the CR that getline leaves at the end of a CR LF line is trimmed away
// with the other blanks.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The value without a trailing comment: a ';' at the start or after a blank.
std::string_view withoutComment(std::string_view value) {
    // A ';' starts a comment only at the value's start or after a blank: "OUTP OFF;*WAI" is kept
    // whole, while "12 ; volts" gives "12".
    for (std::size_t i = 0; i < value.size(); ++i)
        if (value[i] == ';' && (i == 0 || isBlank(value[i - 1]))) return trim(value.substr(0, i));
    return trim(value);
}

std::string lineError(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

}  // namespace

const IniEntry* IniSection::find(const std::string& key) const {
    const auto at = byKey.find(key);
    return at == byKey.end() ? nullptr : &entries[at->second];
}

const IniSection* IniText::find(const std::string& name) const {
    const auto at = byName.find(name);
    return at == byName.end() ? nullptr : &sections[at->second];
}

std::variant<IniText, std::string> parseIniText(const std::string& text) {
    IniText ini;
    std::istringstream in(text);
    // The count starts at 1 and is what IniSection::line and IniEntry::line record, so line n is
    // the n-th line that getline returned.
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++number;
        std::string_view line = raw;
        // Only the first line can carry a byte order mark; left in place, it would stop a first
        // "[" from being seen.
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);  // UTF-8 byte order mark
        line = trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close == std::string_view::npos)
                return lineError(number, "the section name has no closing ']'");
            // For "[Device Supply] ; x", close is 15, and substr(1, 14) gives the name before it
            // is trimmed.
            const std::string name(trim(line.substr(1, close - 1)));
            if (name.empty()) return lineError(number, "a section without a name");
            // Only blanks and a comment may follow the ']'.
            if (!withoutComment(line.substr(close + 1)).empty())
                return lineError(number, "text after the section name [" + name + "]");
            // The repeat check must come before byName.emplace, which would keep the first
            // position without a word.
            if (const IniSection* earlier = ini.find(name))
                return lineError(number, "section [" + name + "] again (first on line " +
                                             std::to_string(earlier->line) + ")");
            ini.byName.emplace(name, ini.sections.size());
            ini.sections.push_back({name, number, {}, {}});
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            return lineError(number, "neither [section], key=value nor a comment: '" + std::string(line) + "'");
        // A key line needs sections.back() to hold it, so one before any header is refused.
        if (ini.sections.empty()) return lineError(number, "a key before the first section");
        IniSection& section = ini.sections.back();
        IniEntry entry;
        entry.key = std::string(trim(line.substr(0, equals)));
        entry.line = number;
        if (entry.key.empty()) return lineError(number, "a value without a key in [" + section.name + "]");
        std::string_view value = trim(line.substr(equals + 1));
        // A quoted value runs to the next '"', with no escape. After the closing quote only blanks
        // and a comment may follow: Serial="12345678" ; x gives 12345678 with quoted set.
        if (!value.empty() && value.front() == '"') {
            const auto closing = value.find('"', 1);
            if (closing == std::string_view::npos)
                return lineError(number, "[" + section.name + "] " + entry.key + ": the quote is not closed");
            if (!withoutComment(value.substr(closing + 1)).empty())
                return lineError(number, "[" + section.name + "] " + entry.key + ": text after the closing quote");
            entry.value = std::string(value.substr(1, closing - 1));
            entry.quoted = true;
        } else {
            entry.value = std::string(withoutComment(value));
        }
        // emplace fails on a key already present, which makes a repeat an error. The entry is
        // pushed after the emplace, so the stored size is its index.
        if (!section.byKey.emplace(entry.key, section.entries.size()).second)
            return lineError(number, "[" + section.name + "] " + entry.key + " given twice");
        section.entries.push_back(std::move(entry));
    }
    return ini;
}

}  // namespace host
