// Which magnets the outputs use, how a position field reads in each unit,
// and the minute of readings behind the trend and its spread.
#include <gtest/gtest.h>

#include "sensorlink/magnet_positions.h"

namespace sensorlink {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(MagnetsInUse, OnlyTheLowByteOfEitherConfigurationNamesAMagnet) {
    const struct {
        uint32_t output1, output2;
        MagnetsInUse expected;
    } cases[] = {
        {0x00010101, 0x00000000, {true, false}},   // output 1 on magnet 1, output 2 inactive
        {0x00010102, 0x00020000, {false, true}},   // output 1 on magnet 2
        {0x00010101, 0x00020202, {true, true}},
        {0x00010202, 0x00020302, {false, true}},   // both on magnet 2
        {0x00000001, 0x00000000, {true, false}},   // the magnet byte alone decides, not the function
        {0x00010103, 0x000201FF, {false, false}},  // 3 and 255 name no magnet
        {0x00000100, 0x00000201, {true, false}},   // 0x100: function 1, magnet 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.output1 << " " << c.output2);
        EXPECT_EQ(magnetsInUse(c.output1, c.output2), c.expected);
    }
}

TEST(MagnetPositionText, FourDecimalsInMillimetresOrInchesAndNoNumberForAFailedRead) {
    const struct {
        std::optional<int32_t> micrometres;
        LengthUnit unit;
        const char* expected;
    } cases[] = {
        {254000, LengthUnit::Millimetres, "254.0000"},
        {254000, LengthUnit::Inches, "10.0000"},
        {0, LengthUnit::Millimetres, "0.0000"},
        {1, LengthUnit::Millimetres, "0.0010"},
        {-12345, LengthUnit::Millimetres, "-12.3450"},
        {-25400, LengthUnit::Inches, "-1.0000"},
        {2147483647, LengthUnit::Millimetres, "2147483.6470"},
        {std::nullopt, LengthUnit::Millimetres, "----"},
        {std::nullopt, LengthUnit::Inches, "----"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatMagnetPosition(c.micrometres, c.unit), c.expected);
    }
}

class MagnetTrendTest : public ::testing::Test {
protected:
    MagnetTrend::Clock::time_point at(milliseconds offset) const { return start + offset; }
    const MagnetTrend::Clock::time_point start = MagnetTrend::Clock::now();
    MagnetTrend trend;
};

TEST_F(MagnetTrendTest, SpreadIsLargestMinusSmallestOfTheLastMinute) {
    trend.add(at(milliseconds(0)), 100.0, 500.0);
    trend.add(at(milliseconds(333)), 100.5, 499.0);
    trend.add(at(milliseconds(666)), 99.75, 500.0);
    EXPECT_DOUBLE_EQ(*trend.spreadMillimetres(1), 0.75);
    EXPECT_DOUBLE_EQ(*trend.spreadMillimetres(2), 1.0);
    EXPECT_EQ(trend.rangeMillimetres(1), std::make_pair(99.75, 100.5));

    // At 60.333 s the first reading (0 s) has left the window; the one at
    // 0.333 s is exactly 60 s old and still counts.
    trend.add(at(milliseconds(60333)), 100.25, 499.5);
    ASSERT_EQ(trend.readings().size(), 3u);
    EXPECT_EQ(trend.readings().front().at, at(milliseconds(333)));
    EXPECT_DOUBLE_EQ(*trend.spreadMillimetres(1), 0.75);
    EXPECT_DOUBLE_EQ(*trend.spreadMillimetres(2), 1.0);

    // A minute later only the newest reading is left: a steady magnet.
    trend.add(at(milliseconds(121000)), 42.0, 43.0);
    EXPECT_EQ(trend.readings().size(), 1u);
    EXPECT_DOUBLE_EQ(*trend.spreadMillimetres(1), 0.0);
}

TEST_F(MagnetTrendTest, AMagnetWithoutValuesHasNoSpreadAndGapsDoNotCount) {
    trend.add(at(milliseconds(0)), 10.0, std::nullopt);
    trend.add(at(milliseconds(333)), std::nullopt, std::nullopt);  // a failed read is no 0 mm
    trend.add(at(milliseconds(666)), 12.0, std::nullopt);
    EXPECT_DOUBLE_EQ(*trend.spreadMillimetres(1), 2.0);
    EXPECT_FALSE(trend.spreadMillimetres(2).has_value());
    EXPECT_FALSE(trend.spreadMillimetres(3).has_value());
    EXPECT_EQ(trend.readings().size(), 3u) << "the gap stays, so that a plot shows it";
}

TEST_F(MagnetTrendTest, AReadingOlderThanTheNewestIsIgnoredAndClearEmpties) {
    trend.add(at(milliseconds(1000)), 1.0, 1.0);
    trend.add(at(milliseconds(500)), 9.0, 9.0);
    EXPECT_EQ(trend.readings().size(), 1u);
    EXPECT_DOUBLE_EQ(*trend.spreadMillimetres(1), 0.0);
    trend.clear();
    EXPECT_FALSE(trend.spreadMillimetres(1).has_value());
}

TEST(MagnetSpreadText, InTheUnitOfTheViewOrStarsWithoutValues) {
    EXPECT_EQ(formatSpread(0.254, LengthUnit::Millimetres), "0.2540");
    EXPECT_EQ(formatSpread(25.4, LengthUnit::Inches), "1.0000");
    EXPECT_EQ(formatSpread(std::nullopt, LengthUnit::Inches), "****");
}

}  // namespace
}  // namespace sensorlink
