#pragma once
// The arguments of "dac N min|max|manual-setup|set": the DAC, the action and,
// for set, the hardware type by name and the two calibration points.
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

// dac N min | max | manual-setup | set --type TYPE --at-min X --at-max X
struct DacOptions {
    enum class Action { Minimum, Maximum, ManualSetup, Set };
    int dac = 1;
    Action action = Action::Minimum;
    std::string type;   // set: a name of dacTypeNames()
    std::string atMin;  // set: the output at the DAC's lowest count, in V or mA
    std::string atMax;  // set: the output at its highest count
    bool operator==(const DacOptions&) const = default;
};

// The values of --type, --at-min and --at-max when given.
struct DacSetValues {
    std::optional<std::string> type, atMin, atMax;
};

// `words`: the words after "dac". Fills `dac` or returns what was wrong.
std::optional<std::string> parseDacArguments(const std::vector<std::string>& words, const DacSetValues& values,
                                             DacOptions& dac);

// The hardware type names of --type, and the language table's text of the
// type each stands for (the item text of the view's type lists).
struct DacTypeName {
    const char* name;
    int text;
};
const std::vector<DacTypeName>& dacTypeNames();
std::optional<int> dacTypeTextByName(const std::string& name);
// The name of the type whose item text is `text`, or "?".
std::string dacTypeNameOfText(int text);

}  // namespace tavrix
