// SIGINT turned into a wait's result while a watch exists.
#include "interrupt_watch.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Counts calls of the handler that was in place before the watch.
volatile std::sig_atomic_t gOwnHandlerCalls = 0;
extern "C" void ownHandler(int) { gOwnHandlerCalls = gOwnHandlerCalls + 1; }

TEST(InterruptWatch, ReportsEachInterruptOnceAndPutsThePreviousHandlerBack) {
    using std::chrono::milliseconds;
    // ownHandler becomes the handler the watch replaces, so the watch must put it back when it
    // goes.
    const auto previous = std::signal(SIGINT, ownHandler);
    {
        tavrix::InterruptWatch watch;
        EXPECT_FALSE(watch.wait(milliseconds(0)));
        std::raise(SIGINT);
        EXPECT_TRUE(watch.waiter()(milliseconds(1000)));
        EXPECT_FALSE(watch.wait(milliseconds(0)));
        // The interrupt raised under the watch went to the pipe, not to ownHandler.
        EXPECT_EQ(gOwnHandlerCalls, 0);
    }
    // With the watch gone, SIGINT reaches ownHandler again.
    std::raise(SIGINT);
    EXPECT_EQ(gOwnHandlerCalls, 1);
    std::signal(SIGINT, previous);
}

}  // namespace
