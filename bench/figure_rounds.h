#pragma once
// How every figure program reports a figure measured over rounds: the
// smallest, the median and the largest round, the physical floor, the goal
// and whether the median meets it.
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
// Which round the goal is judged on: the median, or the worst round where a
// goal must hold in every round.
enum class Judged { OnMedian, OnWorst };

struct Goal {
    double value = 0.0;
    Better better = Better::Lower;
    Judged judged = Judged::OnMedian;
    double judgedValue(const Spread& s) const {
        if (judged == Judged::OnMedian) return s.median;
        return better == Better::Lower ? s.max : s.min;
    }
    bool metBy(const Spread& s) const {
        const double v = judgedValue(s);
        return better == Better::Lower ? v <= value : v >= value;
    }
};

// One line: "name: min / median / max unit (N rounds); floor F unit; goal
// <= G unit at the median: met" (or "NOT met"; "in every round" for a goal
// judged on the worst round). `format` formats each number ("%.3f"). A floor
// of NaN is a figure without a physical floor (a rate of software alone).
std::string figureLine(const std::string& name, const Spread& spread, std::size_t rounds, const char* format,
                       const std::string& unit, double floor, const Goal& goal);

}  // namespace figures
