#pragma once
// Saving the communications log as a text file (--log FILE).
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"

namespace tavrix {

// Why the log of this run cannot be written to `options.logFile`, checked
// before the sensor is touched: the path cannot take a file (its folder is
// missing or not writable, a folder or device in its place, ...), or it is
// the file the command reads or writes (the backup, restore or firmware
// file, the demonstration file), which the log would replace. The text
// follows "tavrix: "; nothing when the log may be written.
std::optional<std::string> logFileProblem(const Options& options);

// Writes one line per entry with "\n" line ends, replacing the file whole or
// not at all. Returns an empty text on success, else the reason it failed.
std::string saveCommunicationsLog(const std::string& path, const std::vector<std::string>& lines);

}  // namespace tavrix
