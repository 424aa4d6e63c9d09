#pragma once
// The runner's exit statuses and the error that carries one to main.
#include <string>

namespace host {

enum ExitStatus : int {
    kExitPassed = 0,        // every specimen passed
    kExitFailed = 1,        // the method ran (or was interrupted) and a specimen failed
    kExitBadMethod = 2,     // the method file, a setting or an argument is wrong
    kExitNoDevice = 3,      // the brick, or a device's port, could not be opened
    // A second interrupt gave up work that the first let finish (as a
    // shell reports a program that SIGINT ended).
    kExitAbandoned = 130,
};

struct HostError {
    int exitStatus = kExitBadMethod;
    std::string message;  // names the section and key, or the path, that was wrong
};

}  // namespace host
