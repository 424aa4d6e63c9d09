// The one rule of interrupts for the real tavrix program: Ctrl-C, SIGTERM
// and SIGHUP alike, in every phase of a run that does not end its own way,
// are told on standard error and end the run with exit status 130.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>

#include "e2e_support.h"

namespace {

using namespace e2e;

constexpr const char* kProgrammingRequestLine = "TX: [Set][BF][AF][AD][B0][B8][TERM]";

// How the tool names each signal it takes.
struct Interrupt {
    int signal;
    const char* told;
};
constexpr Interrupt kInterrupts[] = {
    {SIGINT, "SIGINT (Ctrl-C)"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP (the terminal was closed)"}};

// Sends `signal` once, as soon as `marker` is on standard error.
ErrorWatcher signalAt(const std::string& marker, int signal) {
    auto sent = std::make_shared<bool>(false);
    return [=](const std::string& err) {
        if (*sent || !contains(err, marker)) return 0;
        *sent = true;
        return signal;
    };
}

TEST(TavrixInterrupts, EveryPhaseTellsTheInterruptAndEndsWith130) {
    const struct {
        const char* name;
        std::vector<std::string> faults;
        std::vector<std::string> args;
        std::string marker;  // on standard error once the phase is under way
        std::string when;
        bool askedOnATerminal;
    } phases[] = {
        {"a question before the sensor is touched", {}, {"factory-reset"}, "[y/N] ", "before the sensor was touched",
         true},
        {"bringing a silent sensor online", {"--silent"}, {"online"}, kProgrammingRequestLine,
         "while bringing the sensor online", false},
        {"a read answered late", {"--delay", "3000", "--delay-fields", "1A"}, {"read", "1A"}, "TX: [Get][E5][TERM]",
         "before the command finished", false},
    };
    for (const auto& phase : phases) {
        SCOPED_TRACE(phase.name);
        SimulatedSensor sensor(phase.faults);
        ASSERT_TRUE(sensor.path().starts_with("/dev/pts/")) << sensor.path();
        for (const Interrupt& interrupt : kInterrupts) {
            SCOPED_TRACE(interrupt.told);
            const std::optional<std::string> terminal =
                phase.askedOnATerminal ? std::optional<std::string>("") : std::nullopt;
            const RunResult r = runProgram(TAVRIX_TOOL, with({"-v", "--port", sensor.path()}, phase.args), {}, 60000,
                                           signalAt(phase.marker, interrupt.signal), terminal);
            EXPECT_EQ(r.exitCode, 130) << describe(r);
            // With -v the worker may still log the end of the exchange it had under way.
            EXPECT_TRUE(contains(r.err, std::string("\ntavrix: interrupted by ") + interrupt.told + " " + phase.when +
                                            "\n"))
                << r.err;
            EXPECT_EQ(countOf(r.err, "interrupted by"), 1) << r.err;
            EXPECT_FALSE(contains(r.err, "could not be brought online")) << "the cancelled exchange was reported";
            EXPECT_EQ(r.out, "");
            if (phase.askedOnATerminal) {
                EXPECT_FALSE(contains(r.err, "TX: ")) << "the sensor was touched";
            }
        }
    }
}

}  // namespace
