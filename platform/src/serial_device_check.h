#pragma once
// Whether an open device can serve as a serial line, asked before any of
// its settings is touched.

namespace platform {

// 0 when `fd` is a terminal device that may be taken as a serial line;
// ENOTTY ("not a serial port") for anything else: a file or a device that is
// no terminal (/dev/null), the master side of a pseudo-terminal, the
// process's controlling terminal (/dev/tty, the terminal it was started
// in) and the terminal of its standard input, output or error. Taking one
// of those would turn the user's own terminal into a 4800 baud line without
// echo. The slave side of a pseudo-terminal that is nobody's terminal (the
// simulator's, a serial-over-network bridge's) is a serial line.
int serialDeviceProblem(int fd);

}  // namespace platform
