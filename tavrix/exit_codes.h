#pragma once
// The exit codes of the tavrix tool.

namespace tavrix {

enum ExitCode : int {
    kExitSuccess = 0,
    kExitExchangeFailed = 1,  // an exchange failed or the sensor did not come online
    kExitUsage = 2,           // bad arguments or bad input
    kExitPortUnavailable = 3, // the port (or demonstration file) cannot be opened
    kExitInterrupted = 130,   // the run ended early by an interrupt (SIGINT, SIGTERM or SIGHUP alike;
                              // 128 + the number of SIGINT), in any phase; a firmware download only
                              // when a second interrupt gave it up
};

}  // namespace tavrix
