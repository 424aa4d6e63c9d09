// The progress line of the long commands and its drawing in place.
#include "progress_bar.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// At width 10 the filled count is rounded down: 13 of 27 gives 4.8, so 4 marks, and 26 of 27 gives
// 9. A done count beyond the total stays full, and a total of 0 leaves the bar empty instead of
// dividing by zero.
TEST(ProgressLine, FillsTheBarInProportion) {
    const struct {
        std::size_t done, total;
        const char* bar;
    } cases[] = {
        {0, 27, "[..........]"}, {13, 27, "[####......]"}, {26, 27, "[#########.]"}, {27, 27, "[##########]"},
        {30, 27, "[##########]"}, {5, 0, "[..........]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.done) + " of " + std::to_string(c.total));
        EXPECT_EQ(tavrix::progressLine("backup", c.done, c.total, "detail", 10), std::string("backup ") + c.bar + " detail");
    }
    // 8192 / 33280 is 24.6% at one decimal; 0 of 0 prints 0.0%.
    EXPECT_EQ(tavrix::byteProgressDetail(8192, 33280), "8192/33280 bytes (24.6%)");
    EXPECT_EQ(tavrix::byteProgressDetail(0, 0), "0/0 bytes (0.0%)");
}

TEST(ProgressBar, RedrawsInPlaceAndEndsItsLineOnce) {
    std::ostringstream out;
    {
        tavrix::ProgressBar bar(out, true);
        bar.show("long line 1");
        bar.show("long line 1");  // unchanged: not drawn again
        bar.show("short");
        bar.finish();
        bar.finish();
        bar.show("again");
    }  // the destructor ends the last line
    // Each draw starts with a carriage return, and 'short' is padded with six blanks to cover the
    // 11 characters of the longer line before it. The second finish adds nothing, and a show after
    // finish starts a fresh line that the destructor ends.
    EXPECT_EQ(out.str(), "\rlong line 1\rshort      \n\ragain\n");

    std::ostringstream quiet;
    tavrix::ProgressBar disabled(quiet, false);
    disabled.show("anything");
    disabled.finish();
    EXPECT_EQ(quiet.str(), "");
}

}  // namespace
