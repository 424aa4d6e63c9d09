#pragma once
// printf-style formatting with the C library's rules in the "C" locale, so
// that "%f" always prints a decimal point (database queries and messages
// must not follow the user's locale).
#include <string>

namespace plugin {

std::string cFormat(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

}  // namespace plugin
