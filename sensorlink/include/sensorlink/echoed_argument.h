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
// terminal with its own message. Its control characters are escaped as
// echoedFileName escapes them.
std::string echoedArgument(std::string_view text);

// A file (or device) name as a message repeats it: whole and unquoted, but
// every byte a terminal would act on instead of showing it (control
// characters such as a line end or an escape sequence's ESC, DEL, the C1
// controls) and every byte that is no part of UTF-8 written as \xNN, so
// that a name can neither break a message into lines nor drive the
// terminal. Letters of every script stay as they are.
std::string echoedFileName(std::string_view name);

}  // namespace sensorlink
