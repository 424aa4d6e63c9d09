/*
 * Rewrites an INI text with changed keys and leaves every other line untouched. parseIniText
 * supplies each section's and key's line numbers, and the raw text is split into lines. An
 * existing key's line is replaced in place; a new key is queued after the section's last line. The
 * lines are then rejoined, keeping whether the text ended with a newline.
 */
#include "method_file_update.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "ini_text.h"

namespace host {
namespace {

// Examples: " a" and "\"x" and "a ;b" need quotes, while "a;b" and the empty string do not.
bool needsQuotes(const std::string& value) {
    if (value.empty()) return false;
    if (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t') return true;
    if (value.front() == '"' || value.front() == ';') return true;
    for (std::size_t i = 1; i < value.size(); ++i)
        if (value[i] == ';' && (value[i - 1] == ' ' || value[i - 1] == '\t')) return true;
    return false;
}

// getline drops the empty piece after a final newline, so the flag records it: "a\nb\n" and "a\nb"
// both give ["a","b"].
std::vector<std::string> splitLines(const std::string& text, bool& endsWithNewline) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    endsWithNewline = !text.empty() && text.back() == '\n';
    return lines;
}

}  // namespace

std::variant<std::string, MethodTextError> updateMethodText(const std::string& text,
                                                        const std::vector<SectionChanges>& changes) {
    auto parsed = parseIniText(text);
    if (auto* error = std::get_if<std::string>(&parsed)) return MethodTextError{*error};
    const IniText& ini = std::get<IniText>(parsed);

    bool endsWithNewline = false;
    std::vector<std::string> lines = splitLines(text, endsWithNewline);
    // Lines to add after a given line (1-based), in order.
    std::map<int, std::vector<std::string>> added;
    for (const SectionChanges& change : changes) {
        const IniSection* section = ini.find(change.section);
        if (section == nullptr) return MethodTextError{"no section [" + change.section + "] in the file"};
        // For a section with no keys, last is its header line, so new keys go straight after the
        // header.
        int last = section->line;
        for (const IniEntry& entry : section->entries) last = std::max(last, entry.line);
        for (const auto& [key, value] : change.values) {
            // Line ends are refused because splitLines would read them back as extra lines.
            if (value.find_first_of("\r\n") != std::string::npos)
                return MethodTextError{"[" + change.section + "] " + key + ": a value cannot hold a line end"};
            const IniEntry* entry = section->find(key);
            // An entry that was quoted stays quoted even when its new value would not need quotes.
            const bool quoted = needsQuotes(value) || (entry != nullptr && entry->quoted);
            if (quoted && value.find('"') != std::string::npos)
                return MethodTextError{"[" + change.section + "] " + key + ": a quoted value cannot hold a quote"};
            // The whole line is rebuilt, so nothing else the old line held is kept.
            const std::string line = key + "=" + (quoted ? "\"" + value + "\"" : value);
            if (entry != nullptr)
                lines[static_cast<std::size_t>(entry->line - 1)] = line;
            else
                added[last].push_back(line);
        }
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size() || endsWithNewline) out += "\n";
        const auto more = added.find(static_cast<int>(i + 1));
        if (more == added.end()) continue;
        if (i + 1 == lines.size() && !endsWithNewline) out += "\n";
        for (const std::string& line : more->second) out += line + "\n";
    }
    return out;
}

}  // namespace host
