#pragma once
// Tells whoever started the simulator that it serves: one line on a
// descriptor that the starter passed (--ready-fd), which is then closed, so
// that a reader of the other end sees the line and then the end of the file.
// A simulator that fails to start closes it without a line (at exit).
#include <string>

namespace simulator {

// Empty when `fd` is an open descriptor this process may write to; else what
// is wrong with it.
std::string checkReadyDescriptor(int fd);
// Writes `line` and a line end to `fd`, then closes it. Empty, or what went
// wrong (the descriptor is closed either way).
std::string signalReady(int fd, const std::string& line);

}  // namespace simulator
