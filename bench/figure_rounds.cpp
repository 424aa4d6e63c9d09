/*
 * Turns a figure's per-round values into their smallest, median and largest value, and prints them
 * on one line with the floor, the goal and whether the goal holds. spreadOf feeds figureLine,
 * which asks Goal for the judged value and for the verdict.
 */
#include "figure_rounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace figures {

// Takes the values by value, so sorting leaves the caller's vector untouched. Example: {3, 1, 4,
// 2} sorts to 1 2 3 4, n = 4, and the median is (2 + 3) / 2 = 2.5.
Spread spreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

namespace {
std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
const char* comparison(const Goal& goal) {
    if (goal.better == Better::Lower) return goal.strict ? "< " : "<= ";
    return goal.strict ? "> " : ">= ";
}
}  // namespace

std::string figureLine(const std::string& name, const Spread& spread, std::size_t rounds, const char* format,
                       const std::string& unit, double floor, const Goal& goal) {
    // A space goes before the unit only when there is one, so an empty unit leaves no stray space
    // before the parenthesis.
    const std::string u = unit.empty() ? "" : " " + unit;
    return name + ": " + formatted(format, spread.min) + " / " + formatted(format, spread.median) + " / " +
           formatted(format, spread.max) + u + " (min / median / max of " + std::to_string(rounds) + " rounds); " +
           (std::isnan(floor) ? std::string("no physical floor") : "floor " + formatted(format, floor) + u) + "; goal " + comparison(goal) + formatted(format, goal.value) + u +
           (goal.judged == Judged::AtMedian ? " at the median: " : " in every round: ") +
           (goal.metBy(goal.judgedValue(spread)) ? "met" : "NOT met");
}

}  // namespace figures
