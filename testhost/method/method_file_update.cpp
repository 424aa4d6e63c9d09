/*
 * Edits method-file text without disturbing its layout. Each function first parses the text with
 * parseIniText, both to check it and to learn the line numbers of sections and keys. It then
 * splits the same text into Lines, changes, inserts, drops or reorders those lines, and joins them
 * back together. Because parser line n is lines[n - 1], both views must come from the same text
 * within one call. Each line keeps its own ending, and added lines take the file's ending.
 */
#include "method_file_update.h"

#include <algorithm>
#include <map>
#include <optional>

#include "ini_text.h"

namespace host {
namespace {

// Only space and tab count here, because Lines has already taken the CR off each CR LF line.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A value needs quotes when the parser would read it differently bare. Blanks at its ends would be
// trimmed, a leading '"' would open a quote, and a leading ';' or one after a blank would start a
// comment: "12 ;x" is quoted, "a;b" is not.
bool needsQuotes(const std::string& value) {
    if (value.empty()) return false;
    if (isBlank(value.front()) || isBlank(value.back())) return true;
    if (value.front() == '"' || value.front() == ';') return true;
    for (std::size_t i = 1; i < value.size(); ++i)
        if (value[i] == ';' && isBlank(value[i - 1])) return true;
    return false;
}

// One line of the text without its line end, and the end it had ("\r\n",
// "\n", or nothing on a last line without one). Line n of parseIniText is
// lines[n - 1].
struct Line {
    std::string content;
    std::string ending;
};

struct Lines {
    std::vector<Line> lines;
    std::string ending;  // the file's own: that of its first line, "\n" when it has none

    // A CR is taken off only when a '\n' follows it, so a final line with no end keeps a trailing
    // '\r' in its content.
    explicit Lines(const std::string& text) {
        std::size_t start = 0;
        while (start < text.size()) {
            const auto end = text.find('\n', start);
            Line line;
            if (end == std::string::npos) {
                line.content = text.substr(start);
                start = text.size();
            } else {
                line.content = text.substr(start, end - start);
                line.ending = "\n";
                start = end + 1;
            }
            if (!line.ending.empty() && !line.content.empty() && line.content.back() == '\r') {
                line.content.pop_back();
                line.ending = "\r\n";
            }
            lines.push_back(std::move(line));
        }
        // An empty text, or one whose first line has no end, gets "\n" for its added lines.
        ending = lines.empty() || lines.front().ending.empty() ? "\n" : lines.front().ending;
    }

    // A line of the file's own ending; the last line gets one first.
    Line fresh(std::string content) {
        // The current last line gets an end before a line is appended; otherwise the new line
        // would run on from it.
        if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = ending;
        return Line{std::move(content), ending};
    }

    std::string text() const {
        std::string out;
        for (const Line& line : lines) out += line.content + line.ending;
        return out;
    }
};

// Turns the parser's message into a MethodTextError, so each function can return it directly.
std::variant<IniText, MethodTextError> parsed(const std::string& text) {
    auto ini = parseIniText(text);
    if (auto* error = std::get_if<std::string>(&ini)) return MethodTextError{*error};
    return std::get<IniText>(std::move(ini));
}

// A line end would split the value over two lines. Inside quotes, a '"' would close the value
// early, because the parser ends a quoted value at the first quote after the opening one.
std::optional<MethodTextError> checkValue(const std::string& section, const std::string& key, const std::string& value,
                                          bool quoted) {
    if (value.find_first_of("\r\n") != std::string::npos)
        return MethodTextError{"[" + section + "] " + key + ": a value cannot hold a line end"};
    if (quoted && value.find('"') != std::string::npos)
        return MethodTextError{"[" + section + "] " + key + ": a quoted value cannot hold a quote"};
    return std::nullopt;
}

std::string written(const std::string& value, bool quoted) { return quoted ? "\"" + value + "\"" : value; }

// The line with its value replaced: what stands before the value stays, and
// so do the blanks and comment after it.
std::string rewritten(const std::string& line, const std::string& value) {
    // The first '=' is the one the parser split the key at, so the text up to it and the blanks
    // after it are kept as they stand.
    const auto equals = line.find('=');
    std::size_t start = equals + 1;
    while (start < line.size() && isBlank(line[start])) ++start;
    std::size_t end = start;
    if (start < line.size() && line[start] == '"') {
        end = line.find('"', start + 1) + 1;  // the parser saw it closed
    } else {
        // The value ends where a comment starts, found by the same rule as the parser's, and then
        // trailing blanks are backed off.
        std::size_t comment = line.size();
        for (std::size_t i = start; i < line.size(); ++i)
            if (line[i] == ';' && (i == start || isBlank(line[i - 1]))) {
                comment = i;
                break;
            }
        end = comment;
        while (end > start && isBlank(line[end - 1])) --end;
    }
    // If only blanks follow the value, there is no comment, and the early return below drops those
    // blanks.
    std::size_t commentAt = end;
    while (commentAt < line.size() && isBlank(line[commentAt])) ++commentAt;
    std::string out = line.substr(0, start) + value;
    if (commentAt == line.size()) return out;  // no comment: trailing blanks go
    const std::string gap = line.substr(end, commentAt - end);
    // A tab gap, or none at all (as in "\"a\";x"), is kept or made one blank. Otherwise spaces
    // hold the comment's column. For "Volts=12      ; set" and the value 3.5, out is 9 long and
    // the comment sits at 14, so 5 spaces are added. A value that reaches past the column gets one
    // space.
    if (gap.find('\t') != std::string::npos || gap.empty()) {
        out += gap.empty() ? " " : gap;
    } else {
        const std::size_t column = commentAt;
        out += std::string(column > out.size() + 1 ? column - out.size() : 1, ' ');
    }
    return out + line.substr(commentAt);
}

// The line numbers (1-based, inclusive) of a section's header to its last key.
std::pair<int, int> spanOf(const IniSection& section) {
    // last starts at the header, so a section with no keys spans its header alone; comment lines
    // after the last key are never in the span.
    int last = section.line;
    for (const IniEntry& entry : section.entries) last = std::max(last, entry.line);
    return {section.line, last};
}

MethodTextError noSection(const std::string& name) { return MethodTextError{"no section [" + name + "] in the file"}; }

}  // namespace

MethodTextResult updateMethodText(const std::string& text, const std::vector<SectionChanges>& changes) {
    auto ini = parsed(text);
    if (auto* error = std::get_if<MethodTextError>(&ini)) return *error;
    const IniText& file = std::get<IniText>(ini);

    // Rewrites change lines in place, while insertions wait in added until every change is done.
    // Inserting at once would shift the line numbers the later entries point to.
    Lines lines(text);
    // Lines to add after a given line (1-based), in order.
    std::map<int, std::vector<std::string>> added;
    for (const SectionChanges& change : changes) {
        const IniSection* section = file.find(change.section);
        if (section == nullptr) return noSection(change.section);
        const int last = spanOf(*section).second;
        for (const auto& [key, value] : change.values) {
            const IniEntry* entry = section->find(key);
            // asWritten never quotes. Otherwise a line that was quoted stays quoted, so
            // Serial="123" given 456 becomes Serial="456".
            const bool quoted = !change.asWritten && (needsQuotes(value) || (entry != nullptr && entry->quoted));
            if (auto error = checkValue(change.section, key, value, quoted)) return *error;
            if (entry != nullptr) {
                std::string& line = lines.lines[static_cast<std::size_t>(entry->line - 1)].content;
                line = rewritten(line, written(value, quoted));
            } else {
                // New keys are keyed by the section's last line, which is the header for a section
                // with no keys. Keys added to one section keep their order.
                added[last].push_back(key + "=" + written(value, quoted));
            }
        }
    }
    std::vector<Line> out;
    for (std::size_t i = 0; i < lines.lines.size(); ++i) {
        out.push_back(lines.lines[i]);
        const auto more = added.find(static_cast<int>(i + 1));
        if (more == added.end()) continue;
        // Adding after a final line with no end first gives that line the file's ending.
        if (out.back().ending.empty()) out.back().ending = lines.ending;
        for (const std::string& line : more->second) out.push_back({line, lines.ending});
    }
    lines.lines = std::move(out);
    return lines.text();
}

MethodTextResult addSection(const std::string& text, const std::string& section, const KeyValues& values,
                            bool asWritten) {
    auto ini = parsed(text);
    if (auto* error = std::get_if<MethodTextError>(&ini)) return *error;
    // A bracket or a line end in the name would make a header that does not parse back as this
    // section.
    if (section.empty() || section.find_first_of("[]\r\n") != std::string::npos)
        return MethodTextError{"'" + section + "' cannot name a section"};
    if (std::get<IniText>(ini).find(section) != nullptr)
        return MethodTextError{"section [" + section + "] is already in the file"};
    Lines lines(text);
    // A blank line goes before the new header unless the text is empty or already ends in an empty
    // line. A text ending in "\n" still gets one, because its last line is not empty.
    if (!lines.lines.empty() && !lines.lines.back().content.empty()) lines.lines.push_back(lines.fresh(""));
    lines.lines.push_back(lines.fresh("[" + section + "]"));
    for (const auto& [key, value] : values) {
        // An error from any value returns before any text is made, so the caller's text is not
        // half-changed.
        const bool quoted = !asWritten && needsQuotes(value);
        if (auto error = checkValue(section, key, value, quoted)) return *error;
        lines.lines.push_back(lines.fresh(key + "=" + written(value, quoted)));
    }
    return lines.text();
}

MethodTextResult removeSection(const std::string& text, const std::string& section) {
    auto ini = parsed(text);
    if (auto* error = std::get_if<MethodTextError>(&ini)) return *error;
    const IniSection* found = std::get<IniText>(ini).find(section);
    if (found == nullptr) return noSection(section);
    auto [first, last] = spanOf(*found);
    Lines lines(text);
    auto& all = lines.lines;
    // One blank line of those around the section goes with it, so that no
    // gap doubles up where it stood.
    const auto blank = [&](int n) { return n >= 1 && n <= static_cast<int>(all.size()) && all[n - 1].content.empty(); };
    if (blank(last + 1) && (first == 1 || blank(first - 1)))
        ++last;
    else if (blank(first - 1) && last == static_cast<int>(all.size()))
        --first;
    // Lines first to last (1-based, inclusive) are the vector's positions first-1 up to, but not
    // including, last.
    all.erase(all.begin() + (first - 1), all.begin() + last);
    return lines.text();
}

MethodTextResult swapSections(const std::string& text, const std::string& first, const std::string& second) {
    auto ini = parsed(text);
    if (auto* error = std::get_if<MethodTextError>(&ini)) return *error;
    const IniSection* a = std::get<IniText>(ini).find(first);
    const IniSection* b = std::get<IniText>(ini).find(second);
    if (a == nullptr) return noSection(first);
    if (b == nullptr) return noSection(second);
    // Ordering a before b lets the rebuild below treat the text as before-a, a, between, b and
    // after.
    if (a->line > b->line) std::swap(a, b);
    const auto [aFirst, aLast] = spanOf(*a);
    const auto [bFirst, bLast] = spanOf(*b);
    Lines lines(text);
    // A last line without its end gets one: it may move up.
    if (lines.lines.back().ending.empty()) lines.lines.back().ending = lines.ending;
    const auto begin = lines.lines.begin();
    std::vector<Line> out(begin, begin + (aFirst - 1));
    out.insert(out.end(), begin + (bFirst - 1), begin + bLast);
    out.insert(out.end(), begin + aLast, begin + (bFirst - 1));
    out.insert(out.end(), begin + (aFirst - 1), begin + aLast);
    out.insert(out.end(), begin + bLast, lines.lines.end());
    lines.lines = std::move(out);
    return lines.text();
}

MethodTextResult removeKey(const std::string& text, const std::string& section, const std::string& key) {
    auto ini = parsed(text);
    if (auto* error = std::get_if<MethodTextError>(&ini)) return *error;
    const IniSection* found = std::get<IniText>(ini).find(section);
    if (found == nullptr) return noSection(section);
    const IniEntry* entry = found->find(key);
    if (entry == nullptr) return MethodTextError{"no key " + key + " in [" + section + "]"};
    Lines lines(text);
    // Only the key's own line goes; comment lines above it stay where they were.
    lines.lines.erase(lines.lines.begin() + (entry->line - 1));
    return lines.text();
}

MethodTextResult swapKeys(const std::string& text, const std::string& section, const std::string& first,
                          const std::string& second) {
    auto ini = parsed(text);
    if (auto* error = std::get_if<MethodTextError>(&ini)) return *error;
    const IniSection* found = std::get<IniText>(ini).find(section);
    if (found == nullptr) return noSection(section);
    const IniEntry* a = found->find(first);
    const IniEntry* b = found->find(second);
    if (a == nullptr) return MethodTextError{"no key " + first + " in [" + section + "]"};
    if (b == nullptr) return MethodTextError{"no key " + second + " in [" + section + "]"};
    Lines lines(text);
    // The contents change places; each line keeps its own end.
    std::swap(lines.lines[static_cast<std::size_t>(a->line - 1)].content,
              lines.lines[static_cast<std::size_t>(b->line - 1)].content);
    // No line is added or removed, so the parser's line numbers still point at the right places.
    return lines.text();
}

}  // namespace host
