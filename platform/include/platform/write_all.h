#pragma once
// Writing all of a text to a descriptor, however many writes it takes.
#include <string_view>

namespace platform {

// Writes the whole of `content` to `fd`, writing again after a partial write
// or an interrupted one. Returns 0, or the errno value of the write that
// failed (what came before it was written).
int writeAll(int fd, std::string_view content);

}  // namespace platform
