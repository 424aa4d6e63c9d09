#pragma once
// The "/CP:" option of the command line: one or two decimal digits after it
// select the serial port for this run.
#include <optional>
#include <string>

namespace fieldsetup {

// The port the option selects, or nothing when the command line has no
// "/CP:" with at least one character behind it. Only the first occurrence
// counts. A first character that is no digit selects port 0 (demonstration
// mode); a second character is used only when it is a digit.
std::optional<int> parsePortOption(const std::string& commandLine);

}  // namespace fieldsetup
