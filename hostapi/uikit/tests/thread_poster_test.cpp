// The poster that runs functions on a context's thread: from a worker thread
// they run on the context's thread in the order posted, and those still
// waiting when the context goes never run.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "uikit/message_event.h"

namespace {

TEST(ThreadPoster, FunctionsFromAnotherThreadRunOnTheContextsThreadInOrder) {
    QObject context;
    const auto post = uikit::threadPosterFor(&context);
    std::vector<std::string> ran;
    std::vector<std::thread::id> threads;
    std::thread worker([&] {
        // Written on the worker, read on the context's thread.
        for (const char* name : {"first", "second", "third"})
            post([&ran, &threads, text = std::string(name)] {
                ran.push_back(text);
                threads.push_back(std::this_thread::get_id());
            });
    });
    worker.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs before the event loop comes to it";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 3; }, 5000));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
    for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(ThreadPoster, FunctionsStillWaitingWhenTheContextGoesNeverRun) {
    auto context = std::make_unique<QObject>();
    const auto post = uikit::threadPosterFor(context.get());
    bool ran = false;
    std::thread worker([&] { post([&ran] { ran = true; }); });
    worker.join();
    context.reset();
    QCoreApplication::processEvents();
    QTest::qWait(50);
    EXPECT_FALSE(ran);
}

}  // namespace
