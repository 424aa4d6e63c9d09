/*
 * Passes interrupts on to the session as cancels and names them for the user.
 */
#include "run_interrupts.h"

#include <csignal>
#include <string>

namespace tavrix {

// The thread cancels once per interrupt until waitForNext returns false.
RequestCanceller::RequestCanceller(platform::InterruptWatch& watch, SensorSession& session)
    : watch_(watch), thread_([&watch, &session] {
          while (watch.waitForNext()) session.cancel();
      }) {}

RequestCanceller::~RequestCanceller() {
    // release must come before join, because the thread leaves its loop only when waitForNext
    // returns false.
    watch_.release();
    thread_.join();
}

std::string interruptName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT (Ctrl-C)";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP (the terminal was closed)";
        default: return "signal " + std::to_string(signal);
    }
}

ExitCode reportInterrupted(const platform::InterruptWatch& watch, const char* when, std::ostream& err) {
    err << "tavrix: interrupted by " << interruptName(watch.lastSignal()) << " " << when << "\n" << std::flush;
    return kExitInterrupted;
}

}  // namespace tavrix
