/*
 * Reads the stored-field text format: one field per line, as two hex digits, a colon and eight hex
 * digits. parseStoredFields splits the text at newlines and keeps only the lines that parse,
 * skipping any other line without an error.
 */
#include "simulator/stored_fields.h"

namespace simulator {
namespace {

// Returns -1 for any character that is not a hex digit, and the callers reject on that.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads exactly text.size() hexadecimal digits.
std::optional<uint32_t> hexNumber(std::string_view text) {
    // Each digit adds 4 bits, so eight digits fill exactly 32: "000003E8" gives 1000.
    uint32_t value = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    return value;
}

}  // namespace

std::optional<StoredField> parseStoredFieldLine(std::string_view line) {
    // Trailing CR, spaces and tabs are removed so CRLF files parse; leading space is not removed,
    // so an indented line is skipped.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    // 11 characters: 2 digits, a colon and 8 digits.
    if (line.size() != 11 || line[2] != ':') return std::nullopt;
    const auto number = hexNumber(line.substr(0, 2));
    const auto value = hexNumber(line.substr(3));
    if (!number || !value) return std::nullopt;
    // The 32 bits are taken as signed, so "FFFFFFFF" gives -1.
    return StoredField{static_cast<uint8_t>(*number), static_cast<int32_t>(*value)};
}

std::vector<StoredField> parseStoredFields(std::string_view text) {
    std::vector<StoredField> fields;
    while (!text.empty()) {
        // A last line without a newline is still parsed; empty lines fail and are skipped.
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        if (auto f = parseStoredFieldLine(line)) fields.push_back(*f);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return fields;
}

}  // namespace simulator
