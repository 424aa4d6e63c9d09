// Faults shown on demand: silence, refusal, malformed, short and late replies.
#include <gtest/gtest.h>

#include "sensor_frames.h"

namespace simulator {
namespace {

using namespace simulator::testing;

// One row of the parameterised table: the faults to set, one request, the bytes all replies must
// add up to, and the delay each single reply must carry.
struct FaultCase {
    const char* name;
    FaultSettings faults;
    Bytes request;
    Bytes expectedReply;
    int expectedDelayMs;
};

// Starts from default FaultSettings and applies one change. Captureless lambdas, including the
// generic auto& ones below, convert to this function pointer, so each table row can name its
// faults inline.
FaultSettings with(void (*change)(FaultSettings&)) {
    FaultSettings f;
    change(f);
    return f;
}

class ModelFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ModelFaults, ShapeTheReply) {
    const auto& c = GetParam();
    SensorModel model;
    bringOnline(model, true);
    model.setFaults(c.faults);
    // The replies are joined into one byte string, so a case compares the whole output however
    // many parts it comes in. Each part must carry the same delay. With no replies the loop body
    // never runs, and only the empty join is compared.
    const auto replies = model.receive(c.request.data(), c.request.size());
    Bytes joined;
    for (const auto& r : replies) {
        joined.insert(joined.end(), r.bytes.begin(), r.bytes.end());
        EXPECT_EQ(r.delayMs, c.expectedDelayMs);
    }
    EXPECT_EQ(joined, c.expectedReply);
}

// Each fault is shown for Get and, where it applies, for Set. The "Leaves" rows check that a
// per-field fault or delay does not spill onto another field: with delayedFields {0x1B} and
// replyDelayMs 300, a Get of 0x1A still has 0 ms. With no delayedFields, replyDelayMs applies to
// every reply.
INSTANTIATE_TEST_SUITE_P(
    Replies, ModelFaults,
    ::testing::Values(
        FaultCase{"SilentGet", with([](auto& f) { f.silent = true; }), getRequest(0x1A), kNoReply, 0},
        FaultCase{"SilentProgrammingRequest", with([](auto& f) { f.silent = true; }), programmingRequest(),
                  kNoReply, 0},
        FaultCase{"SilentFieldGet", with([](auto& f) { f.silentFields = {0x1A}; }), getRequest(0x1A), kNoReply, 0},
        FaultCase{"SilentFieldLeavesOthers", with([](auto& f) { f.silentFields = {0x1A}; }), getRequest(0x1B),
                  valueReply(283000), 0},
        FaultCase{"RefusedGet", with([](auto& f) { f.refusedFields = {0x1A}; }), getRequest(0x1A), kNakReply, 0},
        FaultCase{"RefusedSet", with([](auto& f) { f.refusedFields = {0x1A}; }), setRequest(0x1A, 9), kNakReply,
                  0},
        FaultCase{"MalformedGet", with([](auto& f) { f.malformedFields = {0x1A}; }), getRequest(0x1A),
                  Bytes{0x06, 0x00, 0x00, 0x03, 0xE8, 0x0A}, 0},
        FaultCase{"MalformedSet", with([](auto& f) { f.malformedFields = {0x1A}; }), setRequest(0x1A, 9),
                  Bytes{0x06, 0x0A}, 0},
        FaultCase{"ShortGet", with([](auto& f) { f.shortFields = {0x1A}; }), getRequest(0x1A),
                  Bytes{0x06, 0x00, 0x00}, 0},
        FaultCase{"ShortSet", with([](auto& f) { f.shortFields = {0x1A}; }), setRequest(0x1A, 9), Bytes{0x06}, 0},
        FaultCase{"DelayedEverything", with([](auto& f) { f.replyDelayMs = 300; }), getRequest(0x1A),
                  valueReply(1000), 300},
        FaultCase{"DelayedChosenField", with([](auto& f) { f.replyDelayMs = 300; f.delayedFields = {0x1A}; }),
                  getRequest(0x1A), valueReply(1000), 300},
        FaultCase{"DelayLeavesOtherFields", with([](auto& f) { f.replyDelayMs = 300; f.delayedFields = {0x1B}; }),
                  getRequest(0x1A), valueReply(1000), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether the field is silent or refused, the Set is not carried out, and field 0x1A keeps its
// default 1000.
TEST(ModelFaults, SilentOrRefusedSetChangesNothing) {
    for (auto faults : {with([](auto& f) { f.silentFields = {0x1A}; }),
                        with([](auto& f) { f.refusedFields = {0x1A}; })}) {
        SensorModel model;
        bringOnline(model, true);
        model.setFaults(faults);
        replyTo(model, setRequest(0x1A, 9));
        EXPECT_EQ(model.field(0x1A), 1000);
    }
}

// A malformed reply only garbles the answer. The Set of 0x44 with 0 still runs and counts exactly
// one save.
TEST(ModelFaults, MalformedReplyBelongsToACarriedOutSet) {
    SensorModel model;
    bringOnline(model, true);
    model.setFaults(with([](auto& f) { f.malformedFields = {0x44}; }));
    replyTo(model, setRequest(0x44, 0));
    EXPECT_EQ(model.eepromSaves(), 1);
}

// Without bringOnline the model starts in measuring mode. Silence does not stop it counting all 21
// requests, but none of them puts it into programming mode.
TEST(ModelFaults, SilentSensorStillCountsTheProgrammingRequests) {
    SensorModel model;
    model.setFaults(with([](auto& f) { f.silent = true; }));
    for (int i = 0; i < 21; ++i) replyTo(model, programmingRequest());
    EXPECT_EQ(model.programmingRequests(), 21);
    EXPECT_FALSE(model.inProgrammingMode());
}

}  // namespace
}  // namespace simulator
