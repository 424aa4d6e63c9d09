#pragma once
// The magnets command: one magnet-read cycle, both positions in millimetres.
#include <ostream>

#include "exit_codes.h"
#include "sensor_session.h"

namespace tavrix {

// Prints the positions that were read; a magnet that could not be read is
// reported on `err` and makes the command fail.
ExitCode runMagnets(SensorSession& session, std::ostream& out, std::ostream& err);

}  // namespace tavrix
