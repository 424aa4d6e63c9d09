#pragma once
// How anyone stops a run: the station's Stop and Escape, the method window's
// Stop, Ctrl-C and SIGTERM of `tavrix-host run` all make one request here,
// from any thread, and the engine honours it at its next safe point (the
// sequencer's next point).
//
// The first stop ends the run at its next point, cuts a database wait short
// and cancels work a segment waits for within one call (a backup, through
// the method's cancel token). Work that must not be cut (a firmware
// download: cut, it leaves the sensor without firmware) is finished first;
// the answer says so at once, with how long it has left. A second stop while
// such work runs gives it up.
//
// Thread-safe.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "testkit/uninterruptible_work.h"

namespace testkit {
class SegmentSequencer;
}

namespace host {

// Who asked: a signal (the terminal's Ctrl-C, a SIGTERM) or an operator at
// a window. A run a signal stopped leaves its record in the journal without
// waiting on the database again, for the program is asked to end.
enum class StopSource { Signal, Operator };

struct StopAnswer {
    // The stop was taken. A second stop with nothing left to give up is not
    // (the terminal's third Ctrl-C ends the program then).
    bool taken = true;
    // This stop gave up the work that was to be finished first.
    bool abandoned = false;
    // The work that is finished first (the first stop) or that was given up
    // (a second stop); none when no such work runs.
    std::optional<testkit::UninterruptibleWork::Account> work;
};

class RunControl {
public:
    StopAnswer requestStop(StopSource source);

    bool stopRequested() const { return stops_.load() > 0; }
    bool stoppedBySignal() const { return bySignal_.load(); }
    bool workAbandoned() const { return abandoned_.load(); }

    // --- The engine's side ---
    // The sequencer of the specimen under way, from its start to its end;
    // a stop that came before reaches it at once.
    void attach(testkit::SegmentSequencer* sequencer);
    void detach();

private:
    std::mutex mutex_;
    testkit::SegmentSequencer* sequencer_ = nullptr;  // guarded by mutex_
    std::atomic<int> stops_{0};
    std::atomic<bool> bySignal_{false};
    std::atomic<bool> abandoned_{false};
};

// What the operator reads of a stop's answer, on one line: for the terminal
// (naming Ctrl-C) or a window (naming Stop).
std::string stopAnswerText(const StopAnswer& answer, StopSource source);

}  // namespace host
