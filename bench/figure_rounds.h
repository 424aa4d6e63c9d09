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

struct Goal {
    double value = 0.0;
    Better better = Better::Lower;
    bool metBy(double median) const { return better == Better::Lower ? median <= value : median >= value; }
};

// One line: "name: min / median / max unit (N rounds); floor F unit; goal
// <= G unit: met" (or "NOT met"). `format` formats each number ("%.3f").
std::string figureLine(const std::string& name, const Spread& spread, std::size_t rounds, const char* format,
                       const std::string& unit, double floor, const Goal& goal);

}  // namespace figures
