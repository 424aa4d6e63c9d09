#pragma once
// Runs a method on a thread of its own, so that no window ever waits on the
// sensor, a supply or the database: `tavrix-host run`, the station and the
// method window each start one RunEngine per run and only watch it (through
// the options' observer, told on the engine's thread) and ask it to stop
// (control(), from any thread).
//
//   RunEngine engine(options);      // on the user-interface thread
//   engine.control().requestStop(StopSource::Operator);   // any thread
//   // the observer's runEnded comes on the engine's thread; after it:
//   int status = engine.wait();
//
// The user-interface thread keeps its event loop running while the engine
// runs: the segments' status windows and questions are handed to it. It
// never blocks on the engine but in wait() after runEnded.
#include <ostream>
#include <string>
#include <thread>

#include "method_runner.h"
#include "run_control.h"

namespace host {

class RunEngine {
public:
    // Starts the run at once; its messages go to `err` and its summary to
    // `out` from the engine's thread (both must outlive the engine; a
    // window reads what it gave once runEnded has come).
    RunEngine(RunOptions options, std::ostream& out, std::ostream& err);
    // Waits for the run to end: only after runEnded, or from a thread that
    // no segment waits on.
    ~RunEngine();
    RunEngine(const RunEngine&) = delete;
    RunEngine& operator=(const RunEngine&) = delete;

    RunControl& control() { return control_; }
    // The run's exit status, once it has ended (joins its thread).
    int wait();

private:
    const RunOptions options_;
    RunControl control_;
    std::ostream& out_;
    std::ostream& err_;
    int status_ = 0;
    std::thread thread_;
};

// Runs the method on an engine while the calling thread, the user-interface
// one, goes on with its event loop, until the run has ended; the exit
// status. For the figure programs and tests that want a whole run.
int runToEnd(RunOptions options, std::ostream& out, std::ostream& err);

}  // namespace host
