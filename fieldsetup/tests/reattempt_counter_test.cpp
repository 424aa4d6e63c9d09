// The automatic re-attempt's count: per view, and only the user starts all
// counts afresh.
#include "reattempt_counter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fieldsetup {
namespace {

using Decision = ReattemptCounter::Decision;

TEST(ReattemptCounter, EachViewCountsItsOwnFailuresInARow) {
    const int information = 0, output2 = 0;  // two views, by address
    const struct Step {
        const char* event;  // "fail" or "ok"
        const void* view;
        Decision expected;  // after "fail"
        int output2Failures;
    } steps[] = {
        {"fail", &output2, Decision::Reattempt, 1},
        // Communications are established anew and another view reads well.
        {"ok", &information, Decision::Reattempt, 1},
        {"fail", &output2, Decision::Reattempt, 2},
        {"fail", &information, Decision::Reattempt, 2},
        {"fail", &output2, Decision::Stopped, 3},
        {"fail", &output2, Decision::Stopped, 4},  // stays stopped
        {"ok", &output2, Decision::Reattempt, 0},
        {"fail", &output2, Decision::Reattempt, 1},
    };
    ReattemptCounter counter;
    int row = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(row++));
        if (std::string(s.event) == "fail")
            EXPECT_EQ(counter.refreshFailed(s.view), s.expected);
        else
            counter.succeeded(s.view);
        EXPECT_EQ(counter.failures(&output2), s.output2Failures);
    }
    EXPECT_EQ(counter.failures(&information), 1);
    counter.reset();
    EXPECT_EQ(counter.failures(&information), 0);
    EXPECT_EQ(counter.failures(&output2), 0);
}

}  // namespace
}  // namespace fieldsetup
