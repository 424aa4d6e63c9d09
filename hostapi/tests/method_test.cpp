// What a segment asks of its method, as the runner follows it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "testkit/base_test_segment.h"
#include "testkit/method.h"

namespace {

// A segment that ends its turn as the sensor segments do.
class EndingSegment : public BaseTestSegment {
public:
    explicit EndingSegment(bool toPostTest) : toPostTest_(toPostTest) {}
    void newPoint() override {
        if (toPostTest_)
            getMethod()->gotoPostTest(0);
        else
            getMethod()->nextTestSegment(-1, -1);
    }

private:
    bool toPostTest_;
};

TEST(Method, RequestsAreTakenInTheOrderTheSegmentsAskedThem) {
    Method method;
    std::atomic<int> told{0};
    method.setRequestObserver([&] { ++told; });
    EndingSegment next(false), post(true);
    next.setMethod(&method);
    post.setMethod(&method);

    EXPECT_FALSE(method.takeRequest());
    std::thread worker([&] { next.newPoint(); });  // a result on a device's thread
    worker.join();
    post.newPoint();

    const auto first = method.takeRequest();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, MethodRequest::Kind::NextSegment);
    EXPECT_EQ(first->first, -1);
    EXPECT_EQ(first->second, -1);
    const auto second = method.takeRequest();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind, MethodRequest::Kind::PostTest);
    EXPECT_EQ(second->first, 0);
    EXPECT_FALSE(method.takeRequest());
    EXPECT_EQ(method.requests().size(), 2u);
    EXPECT_EQ(told.load(), 2);
}

}  // namespace
