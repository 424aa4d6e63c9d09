// The station's yield chart: which hours get a bar, how high, what it says,
// and that an hour whose first runs all failed shows a 0 % mark on the
// baseline rather than an empty column.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "yield_chart.h"

namespace {

// Room in every hour's column for "passed/tested", whatever the font.
const QSize kWideEnoughForCounts(24 * 80 + 60, 240);

// Builds one hour's input: serialNumbers counted that hour and firstPassed of them, so hourOf(9,
// 2, 1) is a 50 % hour.
host::HourYield hourOf(int hour, long serialNumbers, long firstPassed) {
    host::HourYield yield;
    yield.hour = hour;
    yield.serialNumbers = serialNumbers;
    yield.firstPassed = firstPassed;
    return yield;
}

// Gives null when no bar has that hour, so callers assert before dereferencing.
const host::HourBar* barAt(const std::vector<host::HourBar>& bars, int hour) {
    const auto found =
        std::find_if(bars.begin(), bars.end(), [hour](const host::HourBar& bar) { return bar.hour == hour; });
    return found == bars.end() ? nullptr : &*found;
}

bool says(const host::HourBar& bar, const QString& text) {
    return std::any_of(bar.texts.begin(), bar.texts.end(),
                       [&](const host::HourBar::Text& t) { return t.text == text; });
}

TEST(YieldChart, BarsStandOnTheBaselineAsHighAsTheirShare) {
    host::YieldChart chart;
    chart.resize(kWideEnoughForCounts);
    // Hour 15 has no serial numbers and hour 24 lies outside 0 to 23, so only hours 3, 9 and 14
    // should give bars: 0/2, 1/2 and 3/3.
    chart.setHours({hourOf(3, 2, 0), hourOf(9, 2, 1), hourOf(14, 3, 3), hourOf(15, 0, 0), hourOf(24, 1, 1)});
    const std::vector<host::HourBar> bars = chart.bars();

    ASSERT_EQ(bars.size(), 3u) << "an hour without serial numbers, or outside the day, has no bar";
    const host::HourBar* zero = barAt(bars, 3);
    const host::HourBar* half = barAt(bars, 9);
    const host::HourBar* full = barAt(bars, 14);
    ASSERT_TRUE(zero && half && full);
    EXPECT_EQ(zero->bar.bottom(), full->bar.bottom());
    EXPECT_EQ(half->bar.bottom(), full->bar.bottom());
    // The half bar must be half the full bar's height within two pixels of rounding: a full bar of
    // 200 allows a half bar of 99 to 101.
    EXPECT_LE(std::abs(2 * half->bar.height() - full->bar.height()), 2);
    EXPECT_LT(zero->bar.left(), half->bar.left());
    EXPECT_LT(half->bar.left(), full->bar.left());

    const struct {
        const host::HourBar* bar;
        const char* counts;
        bool zeroLabel;
    } cases[] = {{zero, "0/2", true}, {half, "1/2", false}, {full, "3/3", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counts);
        EXPECT_TRUE(says(*c.bar, c.counts));
        EXPECT_EQ(says(*c.bar, "0 %"), c.zeroLabel);
    }
}

TEST(YieldChart, AnHourWhoseFirstRunsAllFailedShowsAZeroMark) {
    host::YieldChart chart;
    // Uses the chart's own preferred size, not the widened one.
    chart.resize(chart.sizeHint());
    chart.setHours({hourOf(3, 2, 0)});
    const std::vector<host::HourBar> bars = chart.bars();
    ASSERT_EQ(bars.size(), 1u);
    const host::HourBar& mark = bars[0];
    // A 0 % hour still gets a visible mark at least two pixels high.
    EXPECT_GE(mark.bar.height(), 2);
    const auto label = std::find_if(mark.texts.begin(), mark.texts.end(),
                                    [](const host::HourBar::Text& t) { return t.text == "0 %"; });
    ASSERT_NE(label, mark.texts.end());
    // The label must sit wholly above the mark rather than on it, and onBar has to report the
    // same.
    EXPECT_LE(label->rect.bottom(), mark.bar.top()) << "the label stands above the mark";
    EXPECT_FALSE(label->onBar);

    // What is painted: the mark in its colour, and text in the label's place.
    const QImage image = chart.grab().toImage();
    // Checks the grabbed pixels, not only the computed geometry: the mark's centre must have the
    // mark's colour.
    EXPECT_EQ(image.pixelColor(mark.bar.center()), mark.colour);
    const QColor base = chart.palette().base().color();
    bool inked = false;
    // Any pixel inside the label's rectangle that differs from the palette's base colour counts as
    // drawn text, and both loops stop at the first such pixel.
    for (int y = label->rect.top(); y <= label->rect.bottom() && !inked; ++y)
        for (int x = label->rect.left(); x <= label->rect.right() && !inked; ++x)
            inked = image.pixelColor(x, y) != base;
    EXPECT_TRUE(inked) << "nothing is drawn where the 0 % label goes";
}

}  // namespace
