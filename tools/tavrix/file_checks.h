#pragma once
// The files of backup, restore and firmware, checked before the sensor is
// touched: a file that cannot be used is bad input (exit code 2), reported
// with the reason, and nothing is sent.
#include <ostream>

#include "command_line.h"
#include "exit_codes.h"

namespace tavrix {

// kExitSuccess when the command's file is usable (or it has none).
ExitCode checkCommandFile(const Options& options, std::ostream& err);

}  // namespace tavrix
