#pragma once
// The info command: reads the sensor information fields and shows them
// decoded.
#include <ostream>

#include "command_line.h"
#include "exit_codes.h"
#include "sensor_session.h"

namespace tavrix {

// Stops at the first field that cannot be read, showing nothing.
ExitCode runInfo(SensorSession& session, const Options& options, std::ostream& out, std::ostream& err);

}  // namespace tavrix
