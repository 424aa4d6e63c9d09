#pragma once
// A run of a method: reads the method file, loads the brick, makes and
// configures the devices and segments, opens the ports, then runs the
// method's segments through the host's sequencing once per specimen, and
// reports. runMethod runs on the calling thread, which is never a window's:
// RunEngine (run_engine.h) gives each run a thread of its own, for `run`,
// the station and the method window alike. The segments' status windows and
// questions appear on the user-interface thread (uikit hands them there).
//
// Per specimen: a fresh specimen, "_TestStatus" 0 and "_Time" from 0, the
// method's variables at the file's values, then its formula variables
// computed in the order they stand. A function that stops the test (a
// StopTestCommand) ends the run there as a failed one. Every segment's check
// (isValid) comes before any segment begins; a failed check is a bad method.
//
// When a specimen's method has ended, its outputs follow in this order,
// each only once the one before is on the disk: the report file (written
// whole and synced), the record's journal entry (synced), then the record in
// the production database, which takes the journal entry out. A process
// killed at any moment after the method ended leaves its report and its
// journal entry (run_recorder.h).
//
// Returns the exit status (host_exit.h); messages go to `err`, the summary
// to `out`. Message boxes carry the method's name as caption while it runs.
#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "run_control.h"
#include "run_observer.h"

class QWidget;

namespace host {

// The host's pace: one newPoint every 10 ms. A segment does one action a
// point, so the pace adds up over its steps; 10 ms keeps that small beside
// the waits the segments make themselves and costs next to no processor time
// while a segment waits.
inline constexpr std::chrono::milliseconds kPointPeriod{10};

struct RunOptions {
    std::string methodPath;
    std::string reportPath;  // empty: no report file
    int specimens = 1;
    std::string brickPath;   // empty: defaultBrickPath()
    // Questions (manual mode's prompts) go to the installed answerer, the
    // user's windows, even offscreen; else offscreen asks on the terminal.
    bool questionsInWindows = false;
    // Readable once the terminal's interrupt came: a question on the
    // terminal ends then (-1: none).
    int interruptFd = -1;
    // The serial number the operator typed or scanned: the serial variable
    // holds it from the start of each specimen (serial_number.h).
    std::optional<std::string> serialNumber;
    // Told of the run as it goes, on the engine's thread (not owned; null:
    // nobody).
    const RunObserver* observer = nullptr;
    // The window that parents the segments' status windows, so that they
    // open over it (not owned; only handed on; null: a hidden window of the
    // run's own).
    QWidget* windowParent = nullptr;
};

int runMethod(const RunOptions& options, RunControl& control, std::ostream& out, std::ostream& err);

}  // namespace host
