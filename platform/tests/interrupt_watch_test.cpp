// SIGINT, SIGTERM and SIGHUP turned into a wait's result while a watch exists.
#include "platform/interrupt_watch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using std::chrono::milliseconds;

volatile std::sig_atomic_t gOwnHandlerCalls = 0;
extern "C" void ownHandler(int) { gOwnHandlerCalls = gOwnHandlerCalls + 1; }

TEST(InterruptWatch, ReportsEachInterruptOnceAndPutsThePreviousHandlersBack) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        gOwnHandlerCalls = 0;
        const auto previous = std::signal(signal, ownHandler);
        {
            platform::InterruptWatch watch;
            EXPECT_FALSE(watch.wait(milliseconds(0)));
            std::raise(signal);
            EXPECT_TRUE(watch.waiter()(milliseconds(1000)));
            EXPECT_FALSE(watch.wait(milliseconds(0)));
            EXPECT_EQ(gOwnHandlerCalls, 0);
        }
        std::raise(signal);
        EXPECT_EQ(gOwnHandlerCalls, 1);
        std::signal(signal, previous);
    }
}

// How a child process that makes a watch taking `taken` interrupts and then
// gets `signals` ended: the number of waits that reported one (exit status),
// or the signal that ended it (as a negative number).
int childOutcome(int taken, const std::vector<int>& signals) {
    const pid_t child = ::fork();
    if (child == 0) {
        platform::InterruptWatch watch(taken);
        for (const int signal : signals) std::raise(signal);
        int reported = 0;
        while (watch.wait(milliseconds(0))) ++reported;
        ::_exit(reported);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return 1000;
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(InterruptWatch, TheInterruptAfterTheLastOneTakenEndsTheProgramAsItsSignalDoes) {
    const struct {
        const char* name;
        int taken;
        std::vector<int> signals;
        int outcome;
    } cases[] = {
        {"one taken, one came", 1, {SIGTERM}, 1},
        {"one taken, a second ends it", 1, {SIGINT, SIGTERM}, -SIGTERM},
        {"two taken, both reported", 2, {SIGTERM, SIGINT}, 2},
        {"two taken, a third ends it", 2, {SIGINT, SIGINT, SIGINT}, -SIGINT},
        {"a hang-up taken like the others", 2, {SIGHUP, SIGTERM}, 2},
        {"a hang-up after the last taken ends it", 1, {SIGINT, SIGHUP}, -SIGHUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(childOutcome(c.taken, c.signals), c.outcome);
    }
}

// How a child process's write to a pipe without reader ends, made while a
// watch exists or after it has gone (that took `signals`): 1 for EPIPE, or
// the signal that ended the child (as a negative number).
int pipeWriteOutcome(bool whileWatching, const std::vector<int>& signals = {}) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The default to begin with: a hang-up in an earlier test of this
        // process left SIGPIPE ignored, as it should.
        std::signal(SIGPIPE, SIG_DFL);
        int fds[2];
        if (::pipe(fds) != 0) ::_exit(100);
        ::close(fds[0]);
        std::optional<platform::InterruptWatch> watch(std::in_place);
        for (const int signal : signals) std::raise(signal);
        if (!whileWatching) watch.reset();
        ::_exit(::write(fds[1], "x", 1) < 0 && errno == EPIPE ? 1 : 2);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return 1000;
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(InterruptWatch, AWriteToAPipeWithoutReaderFailsWhileTheWatchExistsAndAfterAHangUp) {
    EXPECT_EQ(pipeWriteOutcome(true), 1);
    EXPECT_EQ(pipeWriteOutcome(false), -SIGPIPE) << "the disposition before the watch is not back";
    EXPECT_EQ(pipeWriteOutcome(false, {SIGINT}), -SIGPIPE);
    EXPECT_EQ(pipeWriteOutcome(false, {SIGHUP}), 1) << "the pipes a hang-up took end the program after the watch";
}

}  // namespace
