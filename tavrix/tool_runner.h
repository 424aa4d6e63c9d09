#pragma once
// Runs one command of the tool: opens the sensor, brings it online and
// releases it where the command needs that, runs the command and saves the
// communications log.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "exit_codes.h"

namespace tavrix {

// The messages written to standard error that it did not take so far.
using UnshownMessages = std::function<std::vector<std::string>()>;

// `errIsTerminal`: `err` is a terminal, on which the long commands draw a
// progress bar (not with --verbose, whose log lines go there as well).
// `unshown`: what standard error refused; with --log it ends the log file,
// where it is still read after a hang-up.
ExitCode runTool(const Options& options, std::ostream& out, std::ostream& err, bool errIsTerminal = false,
                 const UnshownMessages& unshown = {});

}  // namespace tavrix
