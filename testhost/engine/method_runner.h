#pragma once
// `tavrix-host run`: reads the method file, loads the brick, makes and
// configures the devices and segments, opens the ports, then runs the
// method's segments through the host's sequencing once per specimen, and
// reports. Runs on the user-interface thread of a QApplication.
//
// Per specimen: a fresh specimen, "_TestStatus" 0 and "_Time" from 0, the
// method's variables at the file's values, then its formula variables
// computed in the order they stand. A function that stops the test (a
// StopTestCommand) ends the run there as a failed one. Every segment's check (isValid)
// comes before any segment begins; a failed check is a bad method.
//
// At the end of each specimen its run record goes to the production
// database (run_recorder.h); one that cannot be written is spooled and
// leaves the verdict as it is.
//
// Returns the exit status (host_exit.h); messages go to `err`, the summary
// to `out`, the report to options.reportPath (written whole or not at all).
// Message boxes carry the method's name as caption while it runs.
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "run_observer.h"

class QWidget;

namespace host {

// The host's pace: one newPoint every 10 ms. A segment does one action a
// point, so the pace adds up over its steps; 10 ms keeps that small beside
// the waits the segments make themselves and costs next to no processor time
// while a segment waits.
inline constexpr std::chrono::milliseconds kPointPeriod{10};

// Lets another part of the program (the method window's and the station's
// Stop) stop a run as an interrupt does: the current segment gets its end
// ("stopped"), the run stops there, and the specimen, its record and the
// report say "interrupted" (the operator's stop is no verdict on the
// sensor). While the run lasts `stop` does it; before and after the run it
// is empty. User-interface thread only.
struct RunStopper {
    std::function<void()> stop;
};

struct RunOptions {
    std::string methodPath;
    std::string reportPath;  // empty: no report file
    int specimens = 1;
    std::string brickPath;   // empty: defaultBrickPath()
    RunStopper* stopper = nullptr;
    // Questions (manual mode's prompts) go to the installed answerer, the
    // user's windows, even offscreen; else offscreen asks on the terminal.
    bool questionsInWindows = false;
    // The serial number the operator typed or scanned: the serial variable
    // holds it from the start of each specimen (serial_number.h).
    std::optional<std::string> serialNumber;
    // Told of the run as it goes (not owned; null: nobody).
    const RunObserver* observer = nullptr;
    // The window that parents the segments' status windows, so that they
    // open over it (not owned; null: a hidden window of the run's own).
    QWidget* windowParent = nullptr;
};

int runMethod(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace host
