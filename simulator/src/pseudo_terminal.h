#pragma once
// A pseudo-terminal for serving the sensor: the master side that the server
// reads and writes, and one descriptor of the slave side that the server
// keeps open (and never reads) so that the master stays usable while no
// client has the slave open.
#include <string>

#include "platform/unique_fd.h"

namespace simulator {

using platform::UniqueFd;

struct PseudoTerminal {
    UniqueFd master;  // non-blocking
    UniqueFd slave;   // raw, 4800 8N1
    std::string slavePath;
};

// Returns 0 or an errno value.
int openPseudoTerminal(PseudoTerminal& out);

}  // namespace simulator
