#pragma once
// Field values kept as text, one "%02X:%08X" line per field (the lines of a
// backup file or of a demonstration file).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simulator {

// The largest file of field lines read (--fields): far beyond a backup or
// demonstration file of 256 fields, far below what could exhaust memory.
constexpr std::size_t kMaxStoredFieldsFileBytes = 1 << 20;

struct StoredField {
    uint8_t number = 0;
    int32_t value = 0;
};

// One line: two hexadecimal digits, a colon, eight hexadecimal digits, either
// letter case, with an optional carriage return or trailing blanks. Anything
// else gives nothing.
std::optional<StoredField> parseStoredFieldLine(std::string_view line);

// Every such line of a text, in order; other lines are skipped.
std::vector<StoredField> parseStoredFields(std::string_view text);

}  // namespace simulator
