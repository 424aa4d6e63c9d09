#pragma once
// Who holds a serial port that would not open: the processes that have the
// device open (from /proc), else the process named in the port's lock file
// (the "LCK..NAME" files of terminal programs). Processes of other users
// whose descriptors cannot be read are found through the lock file only.
#include <string>
#include <vector>

namespace platform {

struct PortHolder {
    long pid = 0;
    std::string name;  // the program's file name, as it was started
};

// The live processes holding `devicePath`, lowest process id first, this
// process included. `lockFolders` are searched for "LCK..<device name>".
std::vector<PortHolder> findPortHolders(const std::string& devicePath,
                                        const std::vector<std::string>& lockFolders = {"/var/lock", "/run/lock"});

// The process id a lock file names, in either form (ASCII digits, or a
// binary int of an older convention); 0 when it names none or is unreadable.
long lockFileOwner(const std::string& path);

// "The port is held by tavrix (process 1234).", naming every holder ("a
// (process 1) and b (process 2)"), or empty when none could be found.
std::string describePortHolders(const std::vector<PortHolder>& holders);

// For an open of `devicePath` that failed with `error`: when the port is
// busy (EBUSY), who holds it as describePortHolders says; else empty.
std::string describeHoldersOfBusyPort(int error, const std::string& devicePath);

}  // namespace platform
