/*
 * Runs a method's test segments and then its post-test segments, one at a time, on the caller's
 * thread. Before anything runs, every segment is given the method and validated, and the first
 * invalid one ends the run with its section and error. Each segment then gets beginSegment,
 * newPoint repeatedly until the method records a request or a stop is asked, and endSegment. Its
 * record gets the warnings added, the test status, the time taken and the outcome. requestStop may
 * come from another thread: it sets the flag, passes it to the method and wakes the wait between
 * points.
 */
#include "testkit/segment_sequencer.h"

#include "basekit/state_machine.h"
#include "testkit/app.h"
#include "testkit/base_test_segment.h"
#include "testkit/method.h"
#include "testkit/variable_manager.h"

namespace testkit {

// The switch covers every enumerator; the trailing return only handles a value outside them.
const char* outcomeText(SegmentOutcome outcome) {
    switch (outcome) {
        case SegmentOutcome::Next: return "next";
        case SegmentOutcome::PostTest: return "post-test";
        case SegmentOutcome::NotRun: return "not run";
        case SegmentOutcome::Stopped: return "stopped";
    }
    return "not run";
}

namespace {

SegmentRecord recordOf(const SequencedSegment& entry, bool postTest) {
    SegmentRecord record;
    record.section = entry.section;
    record.className = entry.segment->GetRuntimeClass()->className;
    record.displayName = entry.segment->getDisplayName();
    record.postTest = postTest;
    return record;
}

// Zero when no specimen is current, so a segment that runs without a specimen adds no warnings to
// its record.
std::size_t currentWarningCount() {
    const Specimen* specimen = App::instance()->getSample(-1)->getCurrentSpecimen();
    return specimen == nullptr ? 0 : specimen->warningCount();
}

double currentTestStatus() {
    const Variable* status = VariableManager::instance()->getVariable(kTestStatusVariable);
    return status == nullptr ? 0.0 : status->getValue();
}

}  // namespace

SegmentSequencer::SegmentSequencer(SequencerOptions options) : options_(std::move(options)) {}

// Text is kept only while runOne has a record current; outside a segment it is dropped.
void SegmentSequencer::noteStatusText(const std::string& text) {
    std::lock_guard lock(recordMutex_);
    if (current_ != nullptr) current_->statusTexts.push_back(text);
}

void SegmentSequencer::requestStop() {
    // stop_ is set before methodMutex_ is taken, so a stop that arrives before run stores method_
    // is still passed to the method by run's own setStopRequested call.
    stop_ = true;
    {
        std::lock_guard lock(methodMutex_);
        if (method_ != nullptr) method_->setStopRequested(true);
    }
    {
        // woken_ is set under wakeMutex_ so that waitForPoint cannot miss it between checking its
        // predicate and starting to sleep.
        std::lock_guard lock(wakeMutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

SequenceReport SegmentSequencer::run(Method& method, const std::vector<SequencedSegment>& segments,
                                     const std::vector<SequencedSegment>& postTest) {
    SequenceReport report;
    // One record per segment, main segments first and then post-test, so report.segments[i]
    // matches all[i] below.
    for (const SequencedSegment& entry : segments) report.segments.push_back(recordOf(entry, false));
    for (const SequencedSegment& entry : postTest) report.segments.push_back(recordOf(entry, true));

    // Every check before anything touches the sensor.
    std::vector<const SequencedSegment*> all;
    for (const SequencedSegment& entry : segments) all.push_back(&entry);
    for (const SequencedSegment& entry : postTest) all.push_back(&entry);
    // With three segments where the second fails isValid, the loop returns at i = 1; no segment
    // has run, and report.valid is false.
    for (std::size_t i = 0; i < all.size(); ++i) {
        BaseTestSegment& segment = *all[i]->segment;
        segment.setMethod(&method);
        const int valid = segment.isValid();
        // The display name is read again after isValid, which may change it.
        report.segments[i].displayName = segment.getDisplayName();
        if (valid != 1) {
            report.valid = false;
            report.invalidSection = all[i]->section;
            report.invalidError = segment.getError().message();
            return report;
        }
    }

    {
        std::lock_guard lock(methodMutex_);
        method_ = &method;
        // Passes on to the method any stop requested before this point.
        method.setStopRequested(stop_.load());
    }
    // Wakes waitForPoint as soon as a segment records a request, instead of letting the full
    // period run out.
    method.setRequestObserver([this] {
        {
            std::lock_guard lock(wakeMutex_);
            woken_ = true;
        }
        wake_.notify_all();
    });
    bool skipToPostTest = false;
    // A stop ends the loop before the next segment starts; the segments after it keep the records
    // built above.
    for (std::size_t i = 0; i < all.size() && !stop_; ++i) {
        const bool inPostTest = i >= segments.size();
        // Once a main segment asks for post-test, the remaining main segments are skipped. For
        // main A, B, C and post-test P, a PostTest request from A skips B and C, and P still runs.
        // A post-test segment's own outcome skips nothing.
        if (!inPostTest && skipToPostTest) continue;
        const SegmentOutcome outcome = runOne(method, *all[i]->segment, i, report.segments[i]);
        if (outcome == SegmentOutcome::PostTest && !inPostTest) skipToPostTest = true;
    }
    // The observer, which captures this, is cleared before run returns, so it is not called
    // afterwards.
    method.setRequestObserver(nullptr);
    {
        std::lock_guard lock(methodMutex_);
        method_ = nullptr;
    }
    // exchange both reports whether this run was stopped and clears the flag for the next run.
    report.stopped = stop_.exchange(false);
    return report;
}

SegmentOutcome SegmentSequencer::runOne(Method& method, BaseTestSegment& segment, std::size_t index,
                                         SegmentRecord& record) {
    // A request made after an earlier segment had ended belongs to no one.
    while (method.takeRequest()) {
    }
    // Raised events are drained the same way, so deliverStatusWindowEvents only answers events
    // raised by this segment.
    StateMachine::instance()->getEventHub()->takeRaisedEvents();
    {
        std::lock_guard lock(recordMutex_);
        current_ = &record;
    }
    if (options_.segmentBegins) options_.segmentBegins(index, record);
    // The difference is warningsAdded: 2 warnings before and 5 after give 3. A count that fell,
    // for example because a different specimen became current, gives 0 instead of wrapping around.
    const std::size_t warningsBefore = currentWarningCount();
    const auto started = std::chrono::steady_clock::now();
    segment.beginSegment();
    deliverStatusWindowEvents();
    // A request recorded during beginSegment ends the segment before any newPoint.
    std::optional<MethodRequest> request = method.takeRequest();
    while (!request && !stop_) {
        segment.newPoint();
        deliverStatusWindowEvents();
        if (options_.eachPoint) options_.eachPoint();
        request = method.takeRequest();
        // Waits only when no request is pending, so a request taken here is handled at once.
        if (!request) waitForPoint();
    }
    segment.endSegment();
    const std::size_t warningsAfter = currentWarningCount();
    {
        std::lock_guard lock(recordMutex_);
        current_ = nullptr;
        record.warningsAdded = warningsAfter >= warningsBefore ? warningsAfter - warningsBefore : 0;
        record.testStatusAfter = currentTestStatus();
        record.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        record.displayName = segment.getDisplayName();
        // The loop ends without a request only through stop_, so the outcome is Stopped.
        if (!request)
            record.outcome = SegmentOutcome::Stopped;
        else
            record.outcome = request->kind == MethodRequest::Kind::PostTest ? SegmentOutcome::PostTest
                                                                            : SegmentOutcome::Next;
    }
    // The callback runs after recordMutex_ is released, so it may call noteStatusText.
    if (options_.segmentEnded) options_.segmentEnded(index, record);
    return record.outcome;
}

// Each raised kEventSegmentBegins is answered by delivering kEventStatusWindowReady with the
// configured parent; all other raised events are taken and dropped.
void SegmentSequencer::deliverStatusWindowEvents() {
    EventHub* hub = StateMachine::instance()->getEventHub();
    for (long event : hub->takeRaisedEvents())
        if (event == kEventSegmentBegins) hub->deliver(kEventStatusWindowReady, options_.statusWindowParent);
}

void SegmentSequencer::waitForPoint() {
    // A pause callback replaces the condition wait entirely, so neither requestStop nor a recorded
    // request shortens that pause.
    if (options_.pause) {
        options_.pause(options_.period);
        return;
    }
    std::unique_lock lock(wakeMutex_);
    wake_.wait_for(lock, options_.period, [this] { return woken_; });
    // Cleared after every wait, whether woken or timed out, so each wake ends only one wait.
    woken_ = false;
}

}  // namespace testkit
