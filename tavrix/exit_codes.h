#pragma once
// The exit codes of the tavrix tool.

namespace tavrix {

enum ExitCode : int {
    kExitSuccess = 0,
    kExitExchangeFailed = 1,  // an exchange failed or the sensor did not come online
    kExitUsage = 2,           // bad arguments or bad input
    kExitPortUnavailable = 3, // the port (or demonstration file) cannot be opened
    kExitInterrupted = 130,   // backup or restore ended early, or a firmware download given up, by an
                              // interrupt (SIGINT or SIGTERM alike; 128 + the number of SIGINT)
};

}  // namespace tavrix
