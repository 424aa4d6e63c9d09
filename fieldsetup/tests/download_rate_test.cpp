// The time left of a download at its measured rate.
#include "download_rate.h"

#include <gtest/gtest.h>

namespace fieldsetup {
namespace {

using std::chrono::milliseconds;

// Each case's rate comes from the bytes written since begin() over the time since it. In the
// second case, 1960 − 1000 = 960 bytes in 2 s gives 480 a second, and 6760 − 1960 = 4800 bytes
// left gives 10 s. In the third case, 4801 left rounds 10.002 up to 11.
TEST(DownloadRate, TimeLeftFollowsTheBytesWrittenSinceTheBeginning) {
    const DownloadRate::Clock::time_point t0{milliseconds(5000)};
    const struct {
        const char* name;
        std::size_t writtenAtBegin;
        milliseconds after;
        std::size_t written, size;
        // Expected seconds left, or nullopt where no bytes or no time since begin() leave no rate.
        std::optional<long> left;
    } cases[] = {
        {"480 bytes a second, 4800 left", 0, milliseconds(1000), 480, 5280, 10},
        {"bytes before the beginning do not count", 1000, milliseconds(2000), 1960, 6760, 10},
        {"a part of a second is a whole one", 0, milliseconds(1000), 480, 5281, 11},
        {"nothing written since", 200, milliseconds(3000), 200, 5000, std::nullopt},
        {"no time passed", 0, milliseconds(0), 480, 5000, std::nullopt},
        {"all written", 0, milliseconds(4000), 5000, 5000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadRate rate;
        EXPECT_FALSE(rate.secondsLeft(t0 + c.after, c.written, c.size).has_value()) << "not begun";
        rate.begin(t0, c.writtenAtBegin);
        // A later begin() must be ignored, or "nothing written since" would measure from 500 ms.
        rate.begin(t0 + milliseconds(500), c.written);  // the first beginning stays
        EXPECT_EQ(rate.secondsLeft(t0 + c.after, c.written, c.size), c.left);
    }
}

}  // namespace
}  // namespace fieldsetup
