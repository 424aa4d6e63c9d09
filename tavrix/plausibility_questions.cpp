/*
 * Builds the extra confirmation questions for output setpoints and factory gradients. The
 * functions only return question texts; asking is left to the caller, and an empty result means
 * there is nothing to ask. Comparisons are made in millimetres or metres per second, and values
 * are converted to the user's length unit only for display.
 */
#include "plausibility_questions.h"

#include "devkit/platform_services.h"
#include "language_text.h"
#include "platform/text_format.h"
#include "sensorlink/echoed_argument.h"
#include "sensorlink/factory_params.h"

namespace tavrix {
namespace {

namespace fp = sensorlink::factory;

// Every question ends with this, so each one reads as a yes/no question about writing.
constexpr const char* kGoOn = "Write it all the same?";

}  // namespace

std::vector<std::string> setpointQuestions(const sensorlink::CheckedOutputSetup& checked, int32_t measuringLengthMm,
                                           sensorlink::LengthUnit unit) {
    std::vector<std::string> questions;
    // Velocity functions yield no questions.
    if (sensorlink::isVelocityFunction(checked.function)) return questions;
    const double length = measuringLengthMm;
    const std::string unitText = languageText(unit == sensorlink::LengthUnit::Inches ? sensorlink::sid::kInches
                                                                                     : sensorlink::sid::kMillimetres);
    const auto shown = [unit](double millimetres) { return sensorlink::millimetresInUnit(millimetres, unit); };
    const std::pair<const char*, double> setpoints[] = {{"null", checked.null}, {"span", checked.span}};
    for (const auto& [name, millimetres] : setpoints) {
        // Both bounds are inclusive. With a 500 mm length, a null of 0 and a span of 500 pass,
        // while a span of 520 gives one question about the span.
        if (0 <= millimetres && millimetres <= length) continue;
        questions.push_back(platform::formatTextOf(
            "The %s setpoint %01.03f %s lies outside the sensor's measuring length (%01.03f to %01.03f %s). %s", name,
            shown(millimetres), unitText, 0.0, shown(length), unitText, kGoOn));
    }
    return questions;
}

std::optional<std::string> gradientQuestion(const FactoryRequest& request, sensorlink::LengthUnit unit) {
    const fp::FactoryParams params(unit, languageText);
    std::optional<std::string> entry;
    for (const auto& [name, value] : request.entries)
        if (params.rowByName(name) == fp::kGradientRow) entry = value;
    if (!entry) return std::nullopt;
    const double speed = fp::wireSpeedOfGradientEntry(Platform::intlAtof(*entry));
    // The speed range is inclusive, so a speed exactly at either limit asks nothing.
    if (fp::kLowestWireSpeed <= speed && speed <= fp::kHighestWireSpeed) return std::nullopt;
    // The gradient in uS/in is micrometres per inch divided by the speed in m/s. The relation is
    // inverse, so the highest speed gives the lowest gradient, which is why the range arguments
    // are passed in swapped order.
    const auto perInch = [](double metresPerSecond) { return sensorlink::kMicrometresPerInch / metresPerSecond; };
    return platform::formatTextOf(
        "The gradient %s is taken as %01.05f uS/in, a wire speed of %01.02f m/s, far outside that of any real sensor "
        "(%01.02f to %01.02f m/s, %01.05f to %01.05f uS/in). %s",
        sensorlink::echoedArgument(*entry), perInch(speed), speed, fp::kLowestWireSpeed, fp::kHighestWireSpeed,
        perInch(fp::kHighestWireSpeed), perInch(fp::kLowestWireSpeed), kGoOn);
}

}  // namespace tavrix
