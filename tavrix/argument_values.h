#pragma once
// Field and value arguments as users type them.
#include <cstdint>
#include <optional>
#include <string>

namespace tavrix {

// A field number in hexadecimal ("0x1A", "1A", "10" is 0x10) or a catalogue
// name ("Measuring Length", "measuringlength"); nothing when it is neither.
std::optional<uint8_t> parseFieldArgument(const std::string& text);

// A 32-bit value: decimal, possibly negative, or hexadecimal after "0x".
// Accepts -2147483648 to 4294967295; values above 0x7FFFFFFF keep their bits
// (4294967295 and -1 are the same field value).
std::optional<int32_t> parseValueArgument(const std::string& text);

// A port as given to --port: "COMn", "n" or "\\.\COMn" give "COMn"; a device
// path stands as it is, a relative one ("./sensor", "links/sensor") taken
// from the current folder. Nothing for other texts.
std::optional<std::string> normalisePortArgument(const std::string& text);

// A finite decimal number as an entry of the program's views takes it
// ("12.5", "-3", "+4", "1e3"); not "4,5", "inf" or "12 mm".
bool isDecimalNumber(const std::string& text);

}  // namespace tavrix
