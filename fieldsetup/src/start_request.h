#pragma once
// What tavrix-field-setup answers before it opens any window: its help and
// version (asked for on the command line), and the line it ends with when
// there is no display to open windows on. None of it needs the toolkit.
#include <string>
#include <vector>

namespace fieldsetup {

enum class StartRequest { Run, Help, Version };

// Help for "--help" or "-h", Version for "--version", whichever comes first
// among the arguments; Run otherwise (every other argument is left to the
// program's own command line, such as "/CP:3").
StartRequest startRequest(const std::vector<std::string>& args);

std::string helpText();
// "tavrix-field-setup <version>" and a line end.
std::string versionText();
// The one line for a start without a usable display: why, and how to run
// the program on a virtual display.
std::string noDisplayLine(const std::string& reason);

// The exit status of a start without a usable display.
constexpr int kExitNoDisplay = 1;

}  // namespace fieldsetup
