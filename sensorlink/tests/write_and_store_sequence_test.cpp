// The write-and-store sequence driven by a scripted sensor: which requests
// it asks for, in which order, where it stops, and what its outcome names.
#include "sensorlink/write_and_store_sequence.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sensorlink/field_catalogue.h"

namespace {

using sensorlink::DeviceRequest;
using sensorlink::FieldDifference;
using sensorlink::FieldWrite;
using sensorlink::ReadBack;
using sensorlink::RequestOutcome;
using sensorlink::RequestResult;
using sensorlink::WriteAndStoreSequence;
using Kind = sensorlink::WriteAndStoreOutcome::Kind;

// A sensor as the sequence sees it: each request answered from its fields
// and faults, and what it heard written down ("S0D" a write of 0x0D, "G0D" a
// read).
struct ScriptedSensor {
    // Values the sensor holds. A read of a field never set returns 0, because operator[] inserts
    // it.
    std::map<uint8_t, int32_t> fields;
    std::set<uint8_t> refusedWrites;   // 0x44 refuses the store
    std::set<uint8_t> timedOutWrites;  // the waiter gave up on these
    std::set<uint8_t> keptFields;      // acknowledged, but the old value stays
    std::set<uint8_t> failedReads;
    std::set<uint8_t> unheardWrites;  // no byte comes back for these
    bool restarted = false;           // no byte comes back until it is brought online
    bool staysOffline = false;        // and it cannot be
    // The device's out-of-step findings: counted while serving these
    // requests (a stray found and the request tried again), or at the
    // closing quiet check ("Q"), which then fails.
    std::set<std::string> strayAt;
    // Cumulative and never reset: every reply carries the total so far, so a finding at one
    // request stays visible in all later replies.
    uint64_t outOfStepCount = 0;
    // Requests in the order served. Reads and writes appear as G or S plus two hex digits, "B" is
    // bring-online and "Q" is the quiet check; tests compare the whole list.
    std::vector<std::string> heard;

    // answer() always appends to heard before returning, so heard.back() names this very request.
    // A stray listed for it raises the count before the count is copied into the reply.
    RequestResult serve(const DeviceRequest& request) {
        RequestResult result = answer(request);
        if (strayAt.count(heard.back())) ++outOfStepCount;
        result.outOfStepCount = outOfStepCount;
        return result;
    }

    // Handles the quiet check and bring-online first. For reads and writes, no response
    // (restarted, or an unheard write) comes before a timeout, a timeout before a refusal, and
    // only the rest are Accepted. Outcome is Done except for a timed-out write.
    RequestResult answer(const DeviceRequest& request) {
        RequestResult result;
        result.outcome = RequestOutcome::Done;
        if (request.kind == DeviceRequest::Kind::ConfirmInStep) {
            heard.emplace_back("Q");
            // The quiet check fails only when "Q" is listed in strayAt; it then answers result 0
            // with OutOfStep.
            const bool quiet = strayAt.count("Q") == 0;
            result.result = quiet ? 1 : 0;
            result.verdict = quiet ? sensorlink::ReplyVerdict::Accepted : sensorlink::ReplyVerdict::OutOfStep;
            return result;
        }
        if (request.kind == DeviceRequest::Kind::BringOnline) {
            heard.emplace_back("B");
            // number is the request's 1-based position in heard, so the first request served gets
            // 1.
            result.number = heard.size();
            // Bringing online clears restarted unless staysOffline is set. In that case it answers
            // NoResponse, and every later read or write also goes unanswered.
            restarted = restarted && staysOffline;
            result.result = restarted ? 0 : 1;
            result.verdict = restarted ? sensorlink::ReplyVerdict::NoResponse : sensorlink::ReplyVerdict::Accepted;
            return result;
        }
        const bool write = request.kind == DeviceRequest::Kind::Write;
        char text[8];
        // "%c%02X" gives "S0D" for a write of 0x0D; eight chars hold the three letters and the
        // terminator.
        std::snprintf(text, sizeof text, "%c%02X", write ? 'S' : 'G', request.field);
        heard.emplace_back(text);
        result.number = heard.size();
        // A restarted sensor hears nothing, reads included, until it is brought online.
        if (restarted || (write && unheardWrites.count(request.field))) {
            result.verdict = sensorlink::ReplyVerdict::NoResponse;
            return result;
        }
        // A timed-out write carries outcome TimedOut with the default verdict and no value.
        if (write && timedOutWrites.count(request.field)) {
            result.outcome = RequestOutcome::TimedOut;
            return result;
        }
        const bool fails = write ? refusedWrites.count(request.field) != 0 : failedReads.count(request.field) != 0;
        if (fails) {
            result.verdict = sensorlink::ReplyVerdict::Refused;
            return result;
        }
        result.result = 1;
        result.verdict = sensorlink::ReplyVerdict::Accepted;
        if (write) {
            // The device's table holds the value written, whatever the sensor keeps.
            if (!keptFields.count(request.field)) fields[request.field] = request.value;
            // The echo is the requested value even for a kept field, so the write looks taken and
            // only a read-back can show otherwise.
            result.value = request.value;
        } else {
            // A kept field reads back its old value; for example, 0x0E still gives 8 after -1 was
            // written.
            result.value = fields[request.field];
        }
        return result;
    }
};

// Drives the sequence as a caller would: next(), then take() of the sensor's reply, until
// finished(). An ASSERT failing here leaves only this helper, so the calling test goes on
// checking.
void runAll(WriteAndStoreSequence& sequence, ScriptedSensor& sensor) {
    // Bounded: a sequence that never ends fails the test instead of hanging it.
    for (int i = 0; i < 100 && !sequence.finished(); ++i) {
        const auto request = sequence.next();
        ASSERT_TRUE(request.has_value()) << "an unfinished sequence names a request";
        sequence.take(sensor.serve(*request));
    }
    ASSERT_TRUE(sequence.finished());
    EXPECT_FALSE(sequence.next().has_value()) << "a finished sequence names no request";
}

using Heard = std::vector<std::string>;
// Shared plan: on a full run the sensor hears S0D, S0E, S1A, then the store as a write of 0x44.
const std::vector<FieldWrite> kWrites = {{0x0D, 50000}, {0x0E, -1}, {0x1A, 1000}};

TEST(WriteAndStoreSequence, WritesInOrderStoresThenReadsBackAndStopsAtTheFirstFailure) {
    using Fields = std::set<uint8_t>;
    struct Case {
        const char* name;
        Fields refused, timedOut, kept, failedReads;
        ReadBack readBack;
        Heard heard;
        Kind kind;
        uint8_t field;  // of the failed request
        std::size_t written, compared;
        std::vector<FieldDifference> notTaken;
    };
    // Expected traces are the writes in order, the store (S44), then with Compare one read per
    // field and the closing Q. Failing rows end at the failing request with nothing after it.
    // notTaken entries are field, value written (-1 shown as 0xFFFFFFFF) and value the sensor
    // kept.
    const Case cases[] = {
        {"every field taken", {}, {}, {}, {}, ReadBack::Compare,
         {"S0D", "S0E", "S1A", "S44", "G0D", "G0E", "G1A", "Q"}, Kind::Stored, 0, 3, 3, {}},
        {"read-back skipped", {}, {}, {}, {}, ReadBack::Skip, {"S0D", "S0E", "S1A", "S44", "Q"}, Kind::Stored, 0, 3, 0,
         {}},
        {"a refused write stops before the store", {0x0E}, {}, {}, {}, ReadBack::Compare,
         {"S0D", "S0E"}, Kind::WriteFailed, 0x0E, 1, 0, {}},
        {"a write the waiter gave up on stops there too", {}, {0x0D}, {}, {}, ReadBack::Compare,
         {"S0D"}, Kind::WriteFailed, 0x0D, 0, 0, {}},
        {"a refused store", {0x44}, {}, {}, {}, ReadBack::Compare,
         {"S0D", "S0E", "S1A", "S44"}, Kind::StoreFailed, 0x44, 3, 0, {}},
        {"kept fields are found by the read-back, with both values", {}, {}, {0x0E, 0x1A}, {}, ReadBack::Compare,
         {"S0D", "S0E", "S1A", "S44", "G0D", "G0E", "G1A", "Q"}, Kind::NotTaken, 0, 3, 3,
         {{0x0E, 0xFFFFFFFF, 8}, {0x1A, 1000, 9}}},
        {"a read-back that fails ends it without a comparison", {}, {}, {0x1A}, {0x0E}, ReadBack::Compare,
         {"S0D", "S0E", "S1A", "S44", "G0D", "G0E"}, Kind::ReadBackFailed, 0x0E, 3, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSensor sensor;
        // Starting values 7, 8 and 9 differ from every planned value, so any kept field shows up
        // as a difference.
        sensor.fields = {{0x0D, 7}, {0x0E, 8}, {0x1A, 9}};
        sensor.refusedWrites = c.refused;
        sensor.timedOutWrites = c.timedOut;
        sensor.keptFields = c.kept;
        sensor.failedReads = c.failedReads;
        WriteAndStoreSequence sequence(kWrites, c.readBack);
        runAll(sequence, sensor);
        const auto& outcome = sequence.outcome();
        EXPECT_EQ(sensor.heard, c.heard);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.ok(), c.kind == Kind::Stored);
        // In this table stored() is false only for the two kinds that end before a store is
        // accepted.
        EXPECT_EQ(outcome.stored(), c.kind != Kind::WriteFailed && c.kind != Kind::StoreFailed);
        // Field 0 marks rows with no failed request, so only failing rows check the field and the
        // kept failure.
        if (c.field != 0) {
            EXPECT_EQ(int(outcome.field), int(c.field));
            EXPECT_FALSE(outcome.failure.ok()) << "the failed request's result is kept";
        }
        EXPECT_EQ(outcome.fieldsWritten, c.written);
        EXPECT_EQ(outcome.fieldsCompared, c.compared);
        EXPECT_EQ(outcome.notTaken, c.notTaken);
        EXPECT_FALSE(outcome.stopped);
    }
}

TEST(WriteAndStoreSequence, AFieldWrittenTwiceIsReadBackOnceAgainstItsLastValue) {
    ScriptedSensor sensor;
    // 0x0D is written twice but read back once (one G0D), and fieldsCompared counts two distinct
    // fields.
    WriteAndStoreSequence sequence({{0x0D, 1}, {0x0E, 2}, {0x0D, 3}});
    runAll(sequence, sensor);
    EXPECT_EQ(sensor.heard, (Heard{"S0D", "S0E", "S0D", "S44", "G0D", "G0E", "Q"}));
    EXPECT_EQ(sequence.outcome().kind, Kind::Stored);
    EXPECT_EQ(sequence.outcome().fieldsCompared, 2u);

    // The sensor keeps 1 while the last write was 3, so the difference is 3 against 1. The earlier
    // write of 1, which would match, is not what the read-back is held to.
    ScriptedSensor keeps;
    keeps.fields[0x0D] = 1;
    keeps.keptFields = {0x0D};
    WriteAndStoreSequence kept({{0x0D, 1}, {0x0D, 3}});
    runAll(kept, keeps);
    EXPECT_EQ(kept.outcome().notTaken, (std::vector<FieldDifference>{{0x0D, 3, 1}}));
}

TEST(WriteAndStoreSequence, StoppedWritingStoresAndReadsBackWhatWasWrittenOrNothing) {
    {
        SCOPED_TRACE("stopped after one field");
        ScriptedSensor sensor;
        WriteAndStoreSequence sequence(kWrites);
        // One write is served by hand before stopWriting(), so the remaining writes are dropped,
        // but the store, the read-back of 0x0D and Q still run.
        sequence.take(sensor.serve(*sequence.next()));
        sequence.stopWriting();
        runAll(sequence, sensor);
        EXPECT_EQ(sensor.heard, (Heard{"S0D", "S44", "G0D", "Q"}));
        EXPECT_EQ(sequence.outcome().kind, Kind::Stored);
        EXPECT_EQ(sequence.outcome().fieldsWritten, 1u);
        EXPECT_TRUE(sequence.outcome().stopped);
    }
    {
        // Both sequences finish without sending anything; sharing one sensor shows that neither of
        // them was heard.
        SCOPED_TRACE("stopped before any field, or nothing to write: nothing stored");
        ScriptedSensor sensor;
        WriteAndStoreSequence stopped(kWrites);
        stopped.stopWriting();
        runAll(stopped, sensor);
        WriteAndStoreSequence empty({});
        runAll(empty, sensor);
        EXPECT_TRUE(sensor.heard.empty());
        EXPECT_EQ(stopped.outcome().fieldsWritten, 0u);
        EXPECT_TRUE(stopped.outcome().stopped);
    }
    {
        SCOPED_TRACE("stopping once the store is under way changes nothing");
        ScriptedSensor sensor;
        // With one field, the single write is already the last, so the stop arrives once the store
        // is next. The trace is unchanged and stopped stays false.
        WriteAndStoreSequence sequence({{0x0D, 1}});
        sequence.take(sensor.serve(*sequence.next()));
        sequence.stopWriting();
        runAll(sequence, sensor);
        EXPECT_EQ(sensor.heard, (Heard{"S0D", "S44", "G0D", "Q"}));
        EXPECT_FALSE(sequence.outcome().stopped);
    }
}

// A sensor that may not be online is brought online (and released) before
// the first write: when the caller says so, or when the first write goes
// wholly unheard. Never once a field was written, and at most once.
TEST(WriteAndStoreSequence, BringsTheSensorOnlineBeforeTheFirstWriteWhenItMayHaveRestarted) {
    using sensorlink::BringOnline;
    struct Case {
        const char* name;
        BringOnline bringOnline;
        bool restarted, staysOffline;
        std::set<uint8_t> unheard, refused;
        Heard heard;
        Kind kind;
        uint8_t field;  // of the failed request
        std::size_t written;
        bool broughtOnline;
    };
    // Bringing online is heard as "B" followed by a write of 0x41, the release. A silent first
    // write is sent again after the release, and a second silence does not repeat it. Failures
    // give NotOnline, with field 0x40 when B gets no answer and 0x41 when the release is refused.
    const Case cases[] = {
        {"online: nothing before the writes", BringOnline::WhenFoundSilent, false, false, {}, {},
         {"S0D", "S0E", "S1A", "S44", "Q"}, Kind::Stored, 0, 3, false},
        {"the caller knows: online and released first", BringOnline::First, false, false, {}, {},
         {"B", "S41", "S0D", "S0E", "S1A", "S44", "Q"}, Kind::Stored, 0, 3, true},
        {"restarted unseen: the unheard first write brings it online, then goes again", BringOnline::WhenFoundSilent,
         true, false, {}, {}, {"S0D", "B", "S41", "S0D", "S0E", "S1A", "S44", "Q"}, Kind::Stored, 0, 3, true},
        {"a refused first write is an answer: no bring-online", BringOnline::WhenFoundSilent, false, false, {}, {0x0D},
         {"S0D"}, Kind::WriteFailed, 0x0D, 0, false},
        {"a later write unheard: nothing undoes the fields written", BringOnline::WhenFoundSilent, false, false, {0x0E},
         {}, {"S0D", "S0E"}, Kind::WriteFailed, 0x0E, 1, false},
        {"brought online once only", BringOnline::First, false, false, {0x0D}, {}, {"B", "S41", "S0D"},
         Kind::WriteFailed, 0x0D, 0, true},
        {"a sensor that cannot be brought online: nothing written", BringOnline::WhenFoundSilent, true, true, {}, {},
         {"S0D", "B"}, Kind::NotOnline, 0x40, 0, true},
        {"a refused release: nothing written", BringOnline::First, false, false, {}, {0x41}, {"B", "S41"},
         Kind::NotOnline, 0x41, 0, true},
    };
    // Read-back is skipped in every row, so a full run ends with S44 then Q.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSensor sensor;
        sensor.restarted = c.restarted;
        sensor.staysOffline = c.staysOffline;
        sensor.unheardWrites = c.unheard;
        sensor.refusedWrites = c.refused;
        WriteAndStoreSequence sequence(kWrites, ReadBack::Skip, c.bringOnline);
        runAll(sequence, sensor);
        const auto& outcome = sequence.outcome();
        EXPECT_EQ(sensor.heard, c.heard);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(int(outcome.field), int(c.field));
        EXPECT_EQ(outcome.fieldsWritten, c.written);
        // fieldsPlanned stays 3 whatever ended the run.
        EXPECT_EQ(outcome.fieldsPlanned, 3u);
        EXPECT_EQ(outcome.broughtOnline, c.broughtOnline);
    }
    {
        SCOPED_TRACE("stopped while bringing online: nothing written, nothing stored");
        ScriptedSensor sensor;
        WriteAndStoreSequence sequence(kWrites, ReadBack::Skip, BringOnline::First);
        // The first request is B; once it is taken writing() is already true, and the stop drops
        // the release, every write and the store.
        sequence.take(sensor.serve(*sequence.next()));
        ASSERT_TRUE(sequence.writing());
        sequence.stopWriting();
        runAll(sequence, sensor);
        EXPECT_EQ(sensor.heard, Heard{"B"});
        EXPECT_TRUE(sequence.outcome().stopped);
        EXPECT_EQ(sequence.outcome().fieldsWritten, 0u);
    }
}

// Every reply said written and stored, but the line was found out of step
// meanwhile, or at the closing check: one of those replies may have been
// another request's, so nothing is claimed.
TEST(WriteAndStoreSequence, OutOfStepFindingsLeaveTheOutcomeNotConfirmed) {
    struct Case {
        const char* name;
        std::set<std::string> strayAt;
        Kind kind;
    };
    // A finding while serving S0D still ends Stored. One at any later write, the store, a
    // read-back or Q ends NotConfirmed, with stored() false.
    const Case cases[] = {
        {"in step throughout", {}, Kind::Stored},
        {"found at the first write: its own retry, the run before it is suspect", {"S0D"}, Kind::Stored},
        {"found at a later write", {"S0E"}, Kind::NotConfirmed},
        {"found at the store", {"S44"}, Kind::NotConfirmed},
        {"found at a read-back", {"G1A"}, Kind::NotConfirmed},
        {"bytes at the closing check", {"Q"}, Kind::NotConfirmed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSensor sensor;
        sensor.strayAt = c.strayAt;
        WriteAndStoreSequence sequence(kWrites);
        runAll(sequence, sensor);
        // Every row runs to the end, because findings never stop the sequence; they only change
        // its verdict.
        EXPECT_EQ(sensor.heard, (Heard{"S0D", "S0E", "S1A", "S44", "G0D", "G0E", "G1A", "Q"}));
        EXPECT_EQ(sequence.outcome().kind, c.kind);
        EXPECT_EQ(sequence.outcome().stored(), c.kind == Kind::Stored);
        EXPECT_EQ(sequence.outcome().fieldsWritten, 3u);
    }
}

TEST(FieldDifferenceText, NamesTheFieldAndBothValues) {
    // 0x05 is shown with a name in parentheses while 0x20 has none. Values always print as eight
    // hex digits (1 becomes 0x00000001), and the label names the source of the first value.
    EXPECT_EQ(sensorlink::fieldDifferenceText({0x05, 0xAA050505, 0x00010000}, "file"),
              "field 0x05 (DAC Gain - Chan 1): file 0xAA050505, sensor 0x00010000");
    EXPECT_EQ(sensorlink::fieldDifferenceText({0x20, 1, 0}, "written"), "field 0x20: written 0x00000001, sensor 0x00000000");
    // The headline takes the differing count and a total: 2 of 9.
    EXPECT_EQ(sensorlink::differencesHeadline("those written", 2, 9),
              "the sensor holds other values than those written in 2 of 9 fields");
}

}  // namespace
