#pragma once
// The host's segment sequencing: runs a method's segments in order, then its
// post-test part, the way the host drives them.
//
//   SegmentSequencer sequencer(options);
//   SequenceReport report = sequencer.run(method,
//       {{"Online", &online}, {"WriteCycleTime", &write}},   // segments, in order
//       {{"SaveSettings", &save}});                           // post-test part
//
// run() does, on the calling thread:
//  1. isValid() of every segment, the main ones and then the post-test ones,
//     before any segment begins. The first one that answers 0 ends the run:
//     the report names it (invalidSection, invalidError: the text of its
//     error record) and every segment is "not run"; nothing else is called.
//  2. For each main segment: setMethod(&method), beginSegment(), then
//     newPoint() at a steady pace (options.period; between points the thread
//     waits, it never spins) until the segment hands control back through the
//     method: nextTestSegment (outcome "next": the next segment follows) or
//     gotoPostTest (outcome "post-test": the remaining main segments are
//     "not run" and the post-test part follows); then endSegment().
//     Requests left in the method from before a segment began are discarded.
//  3. The post-test segments run the same way; whichever request ends one,
//     the next post-test segment follows.
//  Event 101 raised while a segment is current (in beginSegment or a
//  newPoint) is answered by one delivery of event 102, with
//  options.statusWindowParent as its value, to the handlers added for it,
//  on the thread that calls run(), before the next newPoint. run() takes
//  every event queued in the state machine's hub; other events are dropped.
//
// Threads: run() is called on one thread at a time (the host's thread; the
// user-interface thread when segments open windows, as the status window
// does). noteStatusText() and requestStop() may be called from any thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class BaseTestSegment;
class Method;

namespace testkit {

enum class SegmentOutcome {
    Next,      // the segment asked for the next segment
    PostTest,  // the segment asked to skip to the post-test part
    NotRun,    // never begun (a failed check, a skip, a stop before it)
    Stopped,   // cut short by requestStop()
};
// "next", "post-test", "not run", "stopped".
const char* outcomeText(SegmentOutcome outcome);

// One segment of a method: the section of the method file that configured
// it, and the object (not owned).
struct SequencedSegment {
    std::string section;
    BaseTestSegment* segment = nullptr;
};

struct SegmentRecord {
    std::string section;
    std::string className;    // the segment's runtime-class name
    std::string displayName;  // getDisplayName() after the segment ran (or was checked)
    bool postTest = false;    // a segment of the post-test part
    SegmentOutcome outcome = SegmentOutcome::NotRun;
    double seconds = 0.0;     // from beginSegment to the end of endSegment
    std::vector<std::string> statusTexts;  // as given to noteStatusText, in order
    // What the segment left on the specimen: the warnings the current
    // specimen gained from beginSegment to the end of endSegment, and the
    // host's "_TestStatus" then.
    std::size_t warningsAdded = 0;
    double testStatusAfter = 0.0;
};

struct SequenceReport {
    // False when a segment failed its check; nothing ran then.
    bool valid = true;
    std::string invalidSection;
    std::string invalidError;
    bool stopped = false;  // requestStop() cut the run short
    // The main segments, then the post-test ones, in method order.
    std::vector<SegmentRecord> segments;
};

struct SequencerOptions {
    // Time between two newPoint calls of a segment.
    std::chrono::milliseconds period{50};
    // The value delivered with event 102: a window that can parent a dialog
    // (eventValueFromWindow), 0 for none.
    long statusWindowParent = 0;
    // How the thread waits between points. Empty: a wait on a condition
    // variable that a request of the method or requestStop() ends early. A
    // user-interface thread passes a wait that goes on dispatching its
    // window messages for the time given (basekitProcessDelay).
    std::function<void(std::chrono::milliseconds)> pause;
    // Called once a point, after the segment's newPoint (the host samples
    // its devices). Empty: nothing.
    std::function<void()> eachPoint;
    // Told on the calling thread as each segment begins (before its
    // beginSegment) and once it has ended (its record complete), with its
    // place in the report's segments. Empty: nobody is told.
    std::function<void(std::size_t index, const SegmentRecord& record)> segmentBegins;
    std::function<void(std::size_t index, const SegmentRecord& record)> segmentEnded;
};

class SegmentSequencer {
public:
    explicit SegmentSequencer(SequencerOptions options = {});
    SegmentSequencer(const SegmentSequencer&) = delete;
    SegmentSequencer& operator=(const SegmentSequencer&) = delete;

    SequenceReport run(Method& method, const std::vector<SequencedSegment>& segments,
                       const std::vector<SequencedSegment>& postTest);

    // Records a text the status window showed, for the segment that is
    // current; dropped when none is. The host's status window calls this for
    // every message it is given.
    void noteStatusText(const std::string& text);

    // Ends the current run at the next point: the current segment gets its
    // endSegment and "stopped", the rest (post-test part included) are
    // "not run". A stop asked while no run is going on applies to the next.
    // The method's cancel token (Method::stopRequested) is set as well, for
    // work a segment waits for within one call.
    void requestStop();

private:
    SegmentOutcome runOne(Method& method, BaseTestSegment& segment, std::size_t index, SegmentRecord& record);
    void deliverStatusWindowEvents();
    void waitForPoint();

    const SequencerOptions options_;
    std::atomic<bool> stop_{false};
    // The method of the run going on, for its cancel token.
    std::mutex methodMutex_;
    Method* method_ = nullptr;  // guarded by methodMutex_
    // Wakes the wait between points: a method request or a stop.
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool woken_ = false;  // guarded by wakeMutex_
    // The record of the current segment, for noteStatusText.
    std::mutex recordMutex_;
    SegmentRecord* current_ = nullptr;  // guarded by recordMutex_
};

}  // namespace testkit
