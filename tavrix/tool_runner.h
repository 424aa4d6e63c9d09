#pragma once
// Runs one command of the tool: opens the sensor, brings it online and
// releases it where the command needs that, runs the command and saves the
// communications log.
#include <ostream>

#include "command_line.h"
#include "exit_codes.h"

namespace tavrix {

// `errIsTerminal`: `err` is a terminal, on which the long commands draw a
// progress bar (not with --verbose, whose log lines go there as well).
ExitCode runTool(const Options& options, std::ostream& out, std::ostream& err, bool errIsTerminal = false);

}  // namespace tavrix
