#pragma once
// The one rule for an interrupt (Ctrl-C, SIGTERM, SIGHUP alike) outside the
// commands that finish their own way (backup, restore, firmware, magnets
// --watch): the run ends at once, says so on standard error and exits 130,
// whatever phase it was in.
#include <ostream>
#include <thread>

#include "exit_codes.h"
#include "platform/interrupt_watch.h"
#include "sensor_session.h"

namespace tavrix {

// While it exists, an interrupt cancels the session's request under way and
// every later one, so that no exchange keeps the run waiting.
class RequestCanceller {
public:
    RequestCanceller(platform::InterruptWatch& watch, SensorSession& session);
    // Stops handing on interrupts; one that came stays told by the watch.
    ~RequestCanceller();
    RequestCanceller(const RequestCanceller&) = delete;
    RequestCanceller& operator=(const RequestCanceller&) = delete;

private:
    platform::InterruptWatch& watch_;
    std::thread thread_;
};

// "SIGINT (Ctrl-C)", "SIGTERM", "SIGHUP (the terminal was closed)"
std::string interruptName(int signal);

// Says on `err` that the run was interrupted by the watch's signal `while`
// ("while bringing the sensor online") and returns kExitInterrupted.
ExitCode reportInterrupted(const platform::InterruptWatch& watch, const char* when, std::ostream& err);

}  // namespace tavrix
