#pragma once
// How the restore reads a backup file's text: the header as the first line,
// then lines in any order and number, each "FIELD:VALUE" in hexadecimal. Kept
// apart from the engine's thread and device so that the rules can be checked
// on their own.
#include <cstdint>
#include <functional>
#include <string>

namespace sensorlink {

// Reads `text` line by line (CR LF or LF line ends). Every line after the
// header that holds a colon hands the value after the colon to `put`, for the
// field whose number is the low byte of the number before it (both read as
// hexadecimal, a later line for a field winning). Returns false when the first
// line is not the header or a later line lacks its colon; the lines before
// such a line have been handed over already.
bool readBackupText(const std::string& text, const std::function<void(uint8_t field, int32_t value)>& put);

}  // namespace sensorlink
