// The host's segment sequencing, driven with segments that script their
// answers and log every call the sequencer makes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "basekit/state_machine.h"
#include "testkit/app.h"
#include "testkit/base_test_segment.h"
#include "testkit/method.h"
#include "testkit/segment_sequencer.h"
#include "testkit/variable_manager.h"

namespace {

using testkit::SegmentOutcome;
using testkit::SegmentSequencer;
using testkit::SequencedSegment;
using ::testing::ElementsAre;

// Entries come from the sequencer's thread and from worker threads, so each add and read takes the
// mutex. entries() returns a copy made under the lock, so a test can walk it while others still
// add.
class CallLog {
public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// Ends its turn at the given point (1 = the first newPoint) with the given
// request; may fail its check, and may raise event 101 as it begins.
class ScriptedSegment : public BaseTestSegment {
public:
    enum class Ends { Next, PostTest };
    ScriptedSegment(std::string name, CallLog& log, int endAtPoint = 1, Ends ends = Ends::Next)
        : name_(std::move(name)), log_(log), endAtPoint_(endAtPoint), ends_(ends) {}

    // The text is also stored in the base's displayName_; the report's displayName shows "Scripted
    // a" for segment a.
    std::string getDisplayName() override { return displayName_ = "Scripted " + name_; }
    // When failCheck was set, the error goes into the base's error_ and 0 is returned. The
    // sequencer then reports this segment's section and error text as invalid and begins no
    // segment.
    int isValid() override {
        log_.add(name_ + ".isValid");
        if (!failCheck_.empty()) {
            error_ = Error(failCheck_, "ScriptedSegment");
            return 0;
        }
        return 1;
    }
    // points_ starts again at 0 each time the segment begins, so endAtPoint counts from that
    // segment's own first point.
    void beginSegment() override {
        log_.add(name_ + ".begin");
        points_ = 0;
        if (raise101_) {
            // The handler is registered before the raise, so the sequencer's answer to
            // kEventSegmentBegins finds it. The answer carries the status window parent, logged as
            // "event102 4242".
            StateMachine::instance()->getEventHub()->addHandler(&stateCallback_, kEventStatusWindowReady);
            StateMachine::instance()->getEventHub()->raise(0, 0, kEventSegmentBegins);
        }
    }
    // The onPoint hook runs before the end check. With endAtPoint 0 the count (from 1 upward)
    // never matches, so such a segment ends only through a request from elsewhere or a stop.
    void newPoint() override {
        ++points_;
        log_.add(name_ + ".point");
        if (onPoint_) onPoint_(points_);
        if (points_ != endAtPoint_) return;
        if (ends_ == Ends::Next)
            getMethod()->nextTestSegment(-1, -1);
        else
            getMethod()->gotoPostTest(0);
    }
    // The handler is removed whether or not raise101 added it.
    void endSegment() override {
        log_.add(name_ + ".end");
        StateMachine::instance()->getEventHub()->removeHandler(&stateCallback_, kEventStatusWindowReady);
    }

    void failCheck(std::string text) { failCheck_ = std::move(text); }
    void raise101() { raise101_ = true; }
    void onPoint(std::function<void(int)> f) { onPoint_ = std::move(f); }

private:
    void stateEvent(long value) { log_.add(name_ + ".event102 " + std::to_string(value)); }

    std::string name_;
    CallLog& log_;
    int endAtPoint_;
    Ends ends_;
    int points_ = 0;
    std::string failCheck_;
    bool raise101_ = false;
    std::function<void(int)> onPoint_;
    Callback stateCallback_{this, &ScriptedSegment::stateEvent, 10};
};

// A 1 ms period keeps the runs short. The parent value 4242 is what the status-window handler
// receives.
testkit::SequencerOptions quick() {
    testkit::SequencerOptions options;
    options.period = std::chrono::milliseconds(1);
    options.statusWindowParent = 4242;
    return options;
}

// Joins each record as "section:outcome" so a whole report compares in one matcher.
std::vector<std::string> outcomes(const testkit::SequenceReport& report) {
    std::vector<std::string> texts;
    for (const auto& s : report.segments) texts.push_back(s.section + ":" + outcomeText(s.outcome));
    return texts;
}

class SegmentSequencerTest : public ::testing::Test {
protected:
    // The event hub is shared by every test. Resetting it before and after drops handlers and
    // pending raises left by other tests.
    void SetUp() override { StateMachine::instance()->getEventHub()->reset(); }
    void TearDown() override { StateMachine::instance()->getEventHub()->reset(); }
    CallLog log;
    Method method;
};

TEST_F(SegmentSequencerTest, SegmentsRunInOrderAtTheirPaceThenThePostTestPart) {
    ScriptedSegment a("a", log, 3), b("b", log, 1), post("post", log, 2);
    SegmentSequencer sequencer(quick());
    // run takes the method, the main segments, and then the post-test segments. Every isValid,
    // post-test included, is called before any segment begins.
    const auto report = sequencer.run(method, {{"A", &a}, {"B", &b}}, {{"Post", &post}});

    EXPECT_TRUE(report.valid);
    EXPECT_FALSE(report.stopped);
    EXPECT_THAT(log.entries(),
                ElementsAre("a.isValid", "b.isValid", "post.isValid",  //
                            "a.begin", "a.point", "a.point", "a.point", "a.end",  //
                            "b.begin", "b.point", "b.end",                         //
                            "post.begin", "post.point", "post.point", "post.end"));
    EXPECT_THAT(outcomes(report), ElementsAre("A:next", "B:next", "Post:next"));
    ASSERT_EQ(report.segments.size(), 3u);
    // ScriptedSegment does not override GetRuntimeClass, so its record's class name is the base's.
    EXPECT_EQ(report.segments[0].className, "BaseTestSegment");
    EXPECT_EQ(report.segments[0].displayName, "Scripted a");
    EXPECT_FALSE(report.segments[1].postTest);
    EXPECT_TRUE(report.segments[2].postTest);
    for (const auto& s : report.segments) EXPECT_GE(s.seconds, 0.0);
}

TEST_F(SegmentSequencerTest, EachRecordHoldsTheWarningsItsSegmentAddedAndTheTestStatusAfterIt) {
    Sample* sample = App::instance()->getSample(-1);
    sample->clear();
    Specimen* specimen = sample->startSpecimen("Specimen 1");
    specimen->addWarnings(Error("before the segments", "host"));
    // startRun sets _TestStatus back to 0 before the run, and again after it, so C's 30 does not
    // reach later tests.
    VariableManager::instance()->startRun();
    ScriptedSegment a("a", log), b("b", log), c("c", log), d("d", log);
    b.onPoint([specimen](int) {
        specimen->addWarnings(Error("first", "b"));
        specimen->addWarnings(Error("second", "b"));
    });
    c.onPoint([](int) { VariableManager::instance()->getVariable(kTestStatusVariable)->setValue(30.0); });
    SegmentSequencer sequencer(quick());
    const auto report = sequencer.run(method, {{"A", &a}, {"B", &b}, {"C", &c}}, {{"D", &d}});
    sample->endSpecimen();
    sample->clear();
    VariableManager::instance()->startRun();

    ASSERT_EQ(report.segments.size(), 4u);
    std::vector<std::string> seen;
    for (const auto& s : report.segments)
        seen.push_back(s.section + ":" + std::to_string(s.warningsAdded) + ":" + std::to_string(int(s.testStatusAfter)));
    // warningsAdded counts only what a segment added during its own turn: the warning from before
    // the run is not counted, and B's two are. testStatusAfter is read after each segment, so D
    // still sees the 30 that C set.
    EXPECT_THAT(seen, ElementsAre("A:0:0", "B:2:0", "C:0:30", "D:0:30"));
}

TEST_F(SegmentSequencerTest, ASkipToPostTestPassesOverTheRemainingSegments) {
    ScriptedSegment a("a", log, 2, ScriptedSegment::Ends::PostTest), b("b", log), post1("p1", log),
        post2("p2", log, 1, ScriptedSegment::Ends::PostTest), post3("p3", log);
    // The observers hear of the segments that begin, with their place in
    // the report; a segment passed over is never told as begun.
    auto options = quick();
    // The index is the segment's place in the report, counting main and post-test segments
    // together. B, at index 1, is passed over and is never told.
    options.segmentBegins = [this](std::size_t i, const testkit::SegmentRecord& r) {
        log.add("told begins " + std::to_string(i) + " " + r.section);
    };
    options.segmentEnded = [this](std::size_t i, const testkit::SegmentRecord& r) {
        log.add("told ended " + std::to_string(i) + " " + r.section + " " + outcomeText(r.outcome));
    };
    SegmentSequencer sequencer(options);
    const auto report = sequencer.run(method, {{"A", &a}, {"B", &b}}, {{"P1", &post1}, {"P2", &post2}, {"P3", &post3}});

    // A asks for the post-test part at its second point, so B is skipped. P2's request, made
    // inside the post-test part, still lets P3 run.
    EXPECT_THAT(outcomes(report), ElementsAre("A:post-test", "B:not run", "P1:next", "P2:post-test", "P3:next"));
    std::vector<std::string> told;
    for (const std::string& entry : log.entries())
        if (entry.rfind("told", 0) == 0 || entry == "a.begin" || entry == "a.end") told.push_back(entry);
    EXPECT_THAT(told, ElementsAre("told begins 0 A", "a.begin", "a.end", "told ended 0 A post-test",  //
                                  "told begins 2 P1", "told ended 2 P1 next", "told begins 3 P2",
                                  "told ended 3 P2 post-test", "told begins 4 P3", "told ended 4 P3 next"));
    const auto entries = log.entries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "b.begin"), 0);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "p3.end"), 1);
}

TEST_F(SegmentSequencerTest, AFailedCheckStopsTheRunBeforeAnySegmentBegins) {
    ScriptedSegment a("a", log), b("b", log), post("post", log);
    post.failCheck("Can not find a variable");
    SegmentSequencer sequencer(quick());
    const auto report = sequencer.run(method, {{"A", &a}, {"B", &b}}, {{"Post", &post}});

    // A failing post-test segment also stops the whole run: only the three isValid calls are
    // logged and no segment is marked as run.
    EXPECT_FALSE(report.valid);
    EXPECT_EQ(report.invalidSection, "Post");
    EXPECT_EQ(report.invalidError, "Can not find a variable");
    EXPECT_THAT(log.entries(), ElementsAre("a.isValid", "b.isValid", "post.isValid"));
    EXPECT_THAT(outcomes(report), ElementsAre("A:not run", "B:not run", "Post:not run"));
}

TEST_F(SegmentSequencerTest, Event101IsAnsweredOnceOnTheRunningThreadBeforeTheFirstPoint) {
    ScriptedSegment a("a", log, 2), b("b", log, 1);
    a.raise101();
    std::thread::id deliveredOn;
    Callback watcher([&](long) { deliveredOn = std::this_thread::get_id(); });
    StateMachine::instance()->getEventHub()->addHandler(&watcher, kEventStatusWindowReady);
    // A raise left over from before the run is not answered.
    StateMachine::instance()->getEventHub()->raise(0, 0, kEventSegmentBegins);

    SegmentSequencer sequencer(quick());
    sequencer.run(method, {{"A", &a}, {"B", &b}}, {});

    EXPECT_THAT(log.entries(), ElementsAre("a.isValid", "b.isValid", "a.begin", "a.event102 4242", "a.point",
                                           "a.point", "a.end", "b.begin", "b.point", "b.end"));
    // The watcher was called on this thread, the one that called run, so the event is answered on
    // the running thread.
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    StateMachine::instance()->getEventHub()->removeHandler(&watcher, kEventStatusWindowReady);
}

TEST_F(SegmentSequencerTest, RequestsAndStatusTextsFromAnotherThreadBelongToTheCurrentSegment) {
    // The segment's device answers on its own thread: the text and the
    // request come from there, as a device result's would.
    ScriptedSegment a("a", log, 0), b("b", log, 1);
    std::thread worker;
    SegmentSequencer sequencer(quick());
    a.onPoint([&](int point) {
        if (point != 1) return;
        // The worker captures sequencer and method by reference. Both outlive it, since it is
        // joined right after run.
        worker = std::thread([&] {
            sequencer.noteStatusText("Verifying data");
            method.nextTestSegment(-1, -1);
        });
    });
    b.onPoint([&](int) { sequencer.noteStatusText("Reading field $47"); });
    // A request left in the method from before does not end the first segment.
    method.gotoPostTest(0);
    sequencer.noteStatusText("shown while nothing runs");

    const auto report = sequencer.run(method, {{"A", &a}, {"B", &b}}, {});
    worker.join();

    EXPECT_THAT(outcomes(report), ElementsAre("A:next", "B:next"));
    // The worker's text lands in A's record and B's text in B's, while the text noted before the
    // run lands in neither.
    EXPECT_THAT(report.segments[0].statusTexts, ElementsAre("Verifying data"));
    EXPECT_THAT(report.segments[1].statusTexts, ElementsAre("Reading field $47"));
}

TEST_F(SegmentSequencerTest, AStopEndsTheCurrentSegmentAndLeavesTheRestNotRun) {
    ScriptedSegment a("a", log, 0), b("b", log), post("post", log);
    SegmentSequencer sequencer(quick());
    std::thread stopper;
    // A ends only by the stop, which is asked for from another thread at its second point.
    a.onPoint([&](int point) {
        if (point == 2) stopper = std::thread([&] { sequencer.requestStop(); });
    });
    const auto report = sequencer.run(method, {{"A", &a}, {"B", &b}}, {{"Post", &post}});
    stopper.join();

    EXPECT_TRUE(report.stopped);
    EXPECT_THAT(outcomes(report), ElementsAre("A:stopped", "B:not run", "Post:not run"));
    const auto entries = log.entries();
    // The stopped segment still gets its endSegment call, and nothing begins after it, not even
    // the post-test segment.
    EXPECT_EQ(entries.back(), "a.end");

    // The stop was used up: the next run goes through.
    ScriptedSegment c("c", log);
    // A new segment runs to "next", so the earlier stop was not left pending.
    EXPECT_THAT(outcomes(sequencer.run(method, {{"C", &c}}, {})), ElementsAre("C:next"));
}

}  // namespace
