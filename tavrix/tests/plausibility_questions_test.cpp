// The questions the tool asks beyond the field setup program's: setpoints
// outside the measuring length, a gradient no real sensor has.
#include "plausibility_questions.h"

#include <gtest/gtest.h>

namespace {

using sensorlink::LengthUnit;

// Fills only the three members the setpoint check reads. Null and span are given in millimetres in
// every case, and the unit passed to the check changes only how the question prints them.
sensorlink::CheckedOutputSetup setpoints(int function, double nullMm, double spanMm) {
    sensorlink::CheckedOutputSetup checked;
    checked.function = function;
    checked.null = nullMm;
    checked.span = spanMm;
    return checked;
}

// Builds a factory request from parameter entries, kept in the order given; the leading true fills
// the request's first member.
tavrix::FactoryRequest factorySet(std::vector<std::pair<std::string, std::string>> entries) {
    return {true, std::move(entries)};
}

}  // namespace

// With a measuring length of 1000 mm the limits are inclusive, so null 0 and span 1000 raise
// nothing. In inches, -25.4 mm and 1270 mm print as -1.000 and 50.000 in against a limit of 1000 /
// 25.4 = 39.370 in, and the null question comes before the span question. An inactive output is
// still checked, but both velocity functions are not asked about.
TEST(PlausibilityQuestions, ASetpointOutsideTheMeasuringLengthIsAskedAboutWithItsValueAndTheLimits) {
    const struct {
        const char* name;
        sensorlink::CheckedOutputSetup checked;
        LengthUnit unit;
        std::vector<std::string> questions;
    } cases[] = {
        {"within, up to the end", setpoints(sensorlink::kPosition, 0, 1000), LengthUnit::Millimetres, {}},
        {"span beyond", setpoints(sensorlink::kPosition, 50, 1200), LengthUnit::Millimetres,
         {"The span setpoint 1200.000 mm lies outside the sensor's measuring length (0.000 to 1000.000 mm). Write it "
          "all the same?"}},
        {"null before the start, inactive output", setpoints(sensorlink::kInactive, -5, 500), LengthUnit::Millimetres,
         {"The null setpoint -5.000 mm lies outside the sensor's measuring length (0.000 to 1000.000 mm). Write it all "
          "the same?"}},
        {"both, in inches", setpoints(sensorlink::kPosition, -25.4, 1270), LengthUnit::Inches,
         {"The null setpoint -1.000 in lies outside the sensor's measuring length (0.000 to 39.370 in). Write it all "
          "the same?",
          "The span setpoint 50.000 in lies outside the sensor's measuring length (0.000 to 39.370 in). Write it all "
          "the same?"}},
        {"velocities are no positions", setpoints(sensorlink::kVelocityWithDirection, -5000, 5000),
         LengthUnit::Millimetres, {}},
        {"nor without direction", setpoints(sensorlink::kVelocityWithoutDirection, 0, 5000), LengthUnit::Millimetres,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole list is compared, so an extra question or one out of order fails the case.
        EXPECT_EQ(tavrix::setpointQuestions(c.checked, 1000, c.unit), c.questions);
    }
}

// Values inside the wire-speed range (2830) or the time-per-inch range (9.0) pass whatever the
// key's case. 3000 lies just above 2988.24 m/s, so it is read as uS/in, and 25.4 mm / 3000 uS =
// 8.47 m/s. Likewise 0.5 uS/in gives 50800 m/s. Other parameters in the request, such as
// cycle-time, raise no question.
TEST(PlausibilityQuestions, AGradientOutsideTheWireSpeedsOfRealSensorsIsAskedAbout) {
    // The limits agree in both units: 25.4 mm / 9.50001 uS is 2673.68 m/s and 25.4 mm / 8.49999 uS
    // is 2988.24 m/s.
    const std::string range = "(2673.68 to 2988.24 m/s, 8.49999 to 9.50001 uS/in). Write it all the same?";
    const struct {
        const char* name;
        tavrix::FactoryRequest request;
        std::optional<std::string> question;
    } cases[] = {
        {"a usual time per inch", factorySet({{"gradient", "9.0"}}), std::nullopt},
        {"a wire speed", factorySet({{"Gradient", "2830"}}), std::nullopt},
        {"no gradient entered", factorySet({{"length", "100000"}}), std::nullopt},
        {"a wire speed just past the range, taken as a time per inch", factorySet({{"gradient", "3000"}}),
         "The gradient '3000' is taken as 3000.00000 uS/in, a wire speed of 8.47 m/s, far outside that of any real "
         "sensor " + range},
        {"a tiny time per inch", factorySet({{"cycle-time", "1F40"}, {"gradient", "0.5"}}),
         "The gradient '0.5' is taken as 0.50000 uS/in, a wire speed of 50800.00 m/s, far outside that of any real "
         "sensor " + range},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tavrix::gradientQuestion(c.request, LengthUnit::Millimetres), c.question);
    }
}
