#pragma once
// How every figure program reports a figure measured over rounds: the
// smallest, the median and the largest round, the physical floor, the goal
// and whether it is met: by the median, or by every round (the largest or
// smallest round, whichever is the worse side).
#include <string>
#include <vector>

namespace figures {

struct Spread {
    double min = 0.0;
    double median = 0.0;
    double max = 0.0;
};

// The spread of the rounds' values; all zero for no rounds. The median of an
// even count is the mean of the two middle values.
Spread spreadOf(std::vector<double> values);

// Which side of the goal is good.
enum class Better { Lower, Higher };

// Which rounds must meet the goal.
enum class Judged { AtMedian, InEveryRound };

struct Goal {
    double value = 0.0;
    Better better = Better::Lower;
    Judged judged = Judged::AtMedian;
    // The goal itself is not good enough: "< 16", not "<= 16".
    bool strict = false;
    bool metBy(double v) const {
        if (better == Better::Lower) return strict ? v < value : v <= value;
        return strict ? v > value : v >= value;
    }
    // The round the goal is judged on.
    double judgedValue(const Spread& s) const {
        if (judged == Judged::AtMedian) return s.median;
        return better == Better::Lower ? s.max : s.min;
    }
};

// One line: "name: min / median / max unit (min / median / max of N
// rounds); floor F unit; goal <= G unit at the median: met" (or "NOT met";
// "in every round" for a goal judged on the worst round). `format` formats
// each number ("%.3f"). A floor of NaN is a figure without a physical floor
// (a rate of software alone).
std::string figureLine(const std::string& name, const Spread& spread, std::size_t rounds, const char* format,
                       const std::string& unit, double floor, const Goal& goal);

}  // namespace figures
