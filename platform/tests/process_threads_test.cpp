// The thread list: a named thread is listed while it runs and not after it
// has been joined.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <thread>

#include "platform/event.h"
#include "platform/process_threads.h"

namespace {

bool listed(const std::string& name) {
    const auto names = platform::threadNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(ProcessThreads, ANamedThreadIsListedWhileItRunsAndGoneOnceJoined) {
    EXPECT_FALSE(platform::threadNames().empty()) << "the calling thread at least";
    platform::Event named(true);
    platform::Event release(true);
    std::thread probe([&] {
        ::pthread_setname_np(::pthread_self(), "probe-thread");
        named.set();
        release.wait();
    });
    named.wait();
    EXPECT_TRUE(listed("probe-thread"));
    release.set();
    probe.join();
    EXPECT_FALSE(listed("probe-thread"));
}

}  // namespace
