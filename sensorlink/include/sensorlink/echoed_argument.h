#pragma once
// An argument the user typed, as an error message repeats it.
#include <cstddef>
#include <string>
#include <string_view>

namespace sensorlink {

// The most characters of an argument a message repeats.
constexpr std::size_t kEchoedArgumentCharacters = 60;

// `text` in single quotes; a longer text is cut after its first 60
// characters (UTF-8 sequences are kept whole) and "..." follows the quote,
// so that a pasted file or a runaway shell expansion cannot flood the
// terminal with its own message.
std::string echoedArgument(std::string_view text);

}  // namespace sensorlink
