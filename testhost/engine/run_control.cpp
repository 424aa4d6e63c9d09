/*
 * Keeps the run's stop requests under one mutex. The number of stops so far decides what a request
 * does: the first stops the sequencer; a later one gives up uninterruptible work if any runs, else
 * is not taken. attach and detach point it at the sequencer of the specimen under way, and
 * stopAnswerText turns an answer into one line for the operator.
 */
#include "run_control.h"

#include "basekit/sql_connection.h"
#include "testkit/segment_sequencer.h"

namespace host {

StopAnswer RunControl::requestStop(StopSource source) {
    std::lock_guard lock(mutex_);
    // Every request is counted, taken or not, so stopRequested() holds from the first stop on.
    const int stops = ++stops_;
    if (source == StopSource::Signal) bySignal_ = true;
    StopAnswer answer;
    // Read on every stop, so that the first stop's answer already names the work that will be
    // finished first.
    answer.work = testkit::UninterruptibleWork::describeRunning();
    if (stops == 1) {
        if (sequencer_ != nullptr) sequencer_->requestStop();
        // A database call under way ends now rather than at its bound.
        SQLConnection::interruptAll();
        return answer;
    }
    // A second or later stop with no such work running is not taken; the terminal's third Ctrl-C
    // then ends the program.
    if (!answer.work) {
        answer.taken = false;
        return answer;
    }
    if (sequencer_ != nullptr) sequencer_->requestStop();
    // The work may have ended whole between the two calls: nothing given up.
    if (testkit::UninterruptibleWork::abandonRunning()) {
        answer.abandoned = true;
        abandoned_ = true;
    } else {
        answer.work.reset();
    }
    return answer;
}

void RunControl::attach(testkit::SegmentSequencer* sequencer) {
    std::lock_guard lock(mutex_);
    sequencer_ = sequencer;
    // A stop that came before this specimen's sequencer was attached reaches it here at once; this
    // call expects a sequencer, not null.
    if (stops_.load() > 0) sequencer_->requestStop();
}

void RunControl::detach() {
    std::lock_guard lock(mutex_);
    sequencer_ = nullptr;
}

std::string stopAnswerText(const StopAnswer& answer, StopSource source) {
    const bool terminal = source == StopSource::Signal;
    // A second stop that gave the work up names what it leaves behind.
    if (answer.abandoned)
        return (terminal ? "second interrupt: " : "Stopped again: ") + answer.work->what + " is abandoned, leaving " +
               answer.work->ifAbandoned + ".";
    if (answer.work)
        return (terminal ? "interrupted: " : "Stopping: ") + answer.work->what +
               " is finished first; the run stops after it. " +
               (terminal ? "A second Ctrl-C abandons it" : "Stop again to abandon it") + ", leaving " +
               answer.work->ifAbandoned + ".";
    // With no uninterruptible work running, the text is one fixed line for each source.
    return terminal ? "interrupted; the run stops at its next step" : "Stopping the run";
}

}  // namespace host
