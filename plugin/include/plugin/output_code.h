#pragma once
// The output code of a sensor's catalogue description ("A11", "V12",
// "V62"...): the first character is the output kind ('A' current, 'V'
// voltage), the second the range, the third the number of positions.
#include <optional>
#include <string>

namespace plugin {

// The output-hardware byte of the "Global Configuration" field: output 1's
// hardware type in the low nibble, output 2's in the high nibble; nothing
// for an output code that names no hardware. `velocity` is whether the second
// output carries a velocity.
std::optional<int> outputHardwareByte(const std::string& outputCode, bool velocity);

// The "Configuration" field of output `channel` (0 output 1, 1 output 2):
// output number in bits 16 to 23, function in bits 8 to 15 (0 inactive, 1
// position, 2 velocity with direction, 3 velocity without), magnet in bits
// 0 to 7. Nothing for an invalid output code or another channel.
std::optional<long> outputConfigurationWord(long channel, const std::string& outputCode, double velocity);

}  // namespace plugin
