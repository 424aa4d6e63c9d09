#pragma once
// A data file installed for every user (such as the demonstration file in the
// application folder of a system-wide installation) that a program also
// writes to. A user who may not write the installed file works on a copy of
// their own in the user's data folder, made from the installed file the first
// time it is needed and kept from then on.
#include <string>

namespace platform {

// The user's data folder of a program: $XDG_DATA_HOME/<programName>, else
// $HOME/.local/share/<programName>.
std::string userDataFolder(const std::string& programName);

// The file to use in place of `installedPath`: `installedPath` itself when
// it does not exist or when the caller may write it and it has a write
// permission bit; else (another user's file, or a read-only one, the user's
// own too: its permission bits are never changed) the user's copy
// <userDataFolder(programName)>/<file name>, made when it is not there yet. When the copy cannot be made, `installedPath`: the caller then
// meets the error that writing the installed file gives.
std::string userWritableDataFile(const std::string& installedPath, const std::string& programName);

// Copies `installedPath` to `copyPath` unless `copyPath` exists already
// (the user's edits are kept); creates the folders on the way. Returns 0, or
// the errno value of the step that failed.
int copyOnce(const std::string& installedPath, const std::string& copyPath);

}  // namespace platform
