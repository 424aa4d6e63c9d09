#pragma once
// What the field setup program reads of a parameter file itself, beside the
// backup object that transfers it: which fields it carries and their values.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace fieldsetup {

// The 27 fields a parameter file carries, in file order.
const std::array<uint8_t, 27>& backupSetFields();

using FieldValues = std::map<uint8_t, uint32_t>;

// The values of a parameter file by field, read the way the backup object
// reads them (hexadecimal field and value around a colon, the low byte of the
// field part naming the field, a later line for a field winning); nothing
// when the file cannot be opened or is not a parameter file.
std::optional<FieldValues> readParameterFile(const std::string& path);

}  // namespace fieldsetup
