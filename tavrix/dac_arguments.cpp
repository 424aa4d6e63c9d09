/*
 * Parses the words after "dac" into DacOptions and maps the --type names to the language table's
 * texts of the DAC hardware types. parseDacArguments checks the DAC number, then the action, then
 * which of --type, --at-min and --at-max were given. They are refused for every action but set;
 * set requires all three, a known type name that is not inactive for DAC 1, and two decimal
 * numbers. dacTypeNames is the one table behind lookups in both directions.
 */
#include "dac_arguments.h"

#include "argument_values.h"
#include "sensorlink/dac_calibration.h"
#include "sensorlink/echoed_argument.h"

namespace tavrix {
namespace {

struct ActionName {
    const char* name;
    DacOptions::Action action;
};
constexpr ActionName kActions[] = {{"min", DacOptions::Action::Minimum},
                                   {"max", DacOptions::Action::Maximum},
                                   {"manual-setup", DacOptions::Action::ManualSetup},
                                   {"set", DacOptions::Action::Set}};

// Joins the names in table order with ", " for the message that rejects an unknown --type.
std::string typeNameList() {
    std::string names;
    for (const auto& t : dacTypeNames()) names += std::string(names.empty() ? "" : ", ") + t.name;
    return names;
}

}  // namespace

const std::vector<DacTypeName>& dacTypeNames() {
    namespace s = sensorlink::dac_sid;
    // Built once on the first call and returned by reference, so the reference stays valid for the
    // rest of the run.
    static const std::vector<DacTypeName> names = {
        {"current", s::kCurrent20mA}, {"voltage", s::kVoltageUnipolar}, {"bipolar", s::kVoltageBipolar}, {"inactive", s::kInactive}};
    return names;
}

std::optional<int> dacTypeTextByName(const std::string& name) {
    for (const auto& t : dacTypeNames())
        if (name == t.name) return t.text;
    return std::nullopt;
}

std::string dacTypeNameOfText(int text) {
    for (const auto& t : dacTypeNames())
        if (t.text == text) return t.name;
    // Used when no type name stands for `text`, so callers always get something to print.
    return "?";
}

std::optional<std::string> parseDacArguments(const std::vector<std::string>& words, const DacSetValues& values,
                                             DacOptions& dac) {
    // Exactly two words, the DAC number and the action; the set options arrive separately in
    // `values`.
    if (words.size() != 2) return std::string("dac needs the DAC number and an action: dac 1 min");
    if (words[0] != "1" && words[0] != "2") return "DAC " + sensorlink::echoedArgument(words[0]) + " does not exist: give 1 or 2";
    // Only the literal words "1" and "2" are accepted, so "01" or " 1" is refused.
    dac.dac = words[0] == "1" ? 1 : 2;
    const ActionName* action = nullptr;
    // The loop has no break, but the names differ, so at most one entry matches.
    for (const auto& a : kActions)
        if (words[1] == a.name) action = &a;
    if (!action) return "unknown dac action " + sensorlink::echoedArgument(words[1]) + ": give min, max, manual-setup or set";
    dac.action = action->action;

    const std::pair<const char*, const std::optional<std::string>*> setOptions[] = {
        {"--type", &values.type}, {"--at-min", &values.atMin}, {"--at-max", &values.atMax}};
    // For min, max and manual-setup, the first set option given, in the order --type, --at-min,
    // --at-max, is named in the error.
    if (dac.action != DacOptions::Action::Set) {
        for (const auto& [name, value] : setOptions)
            if (*value) return std::string(name) + " applies only to dac N set";
        return std::nullopt;
    }
    std::string missing;
    // Every absent option is listed, e.g. with only --type given the message ends "missing:
    // --at-min, --at-max".
    for (const auto& [name, value] : setOptions)
        if (!*value) missing += std::string(missing.empty() ? "" : ", ") + name;
    if (!missing.empty()) return "dac " + words[0] + " set needs --type, --at-min and --at-max; missing: " + missing;
    const auto text = dacTypeTextByName(*values.type);
    if (!text) return "--type " + sensorlink::echoedArgument(*values.type) + " is not one of " + typeNameList();
    // Checked only after the name lookup, so an unknown name is reported with the list first; DAC
    // 2 may still be inactive.
    if (dac.dac == 1 && *text == sensorlink::dac_sid::kInactive)
        return std::string("DAC 1 cannot be inactive: give current, voltage or bipolar");
    // Only the form of the two points is checked here; they stay text, and the pointer comparison
    // picks the option name for the message.
    for (const auto* value : {&values.atMin, &values.atMax})
        if (!isDecimalNumber(**value))
            return std::string(value == &values.atMin ? "--at-min" : "--at-max") + " " +
                   sensorlink::echoedArgument(**value) + " is not a decimal number (such as 4 or -10.5)";
    // dac.dac and dac.action were already filled above even when a later check returns an error;
    // these three are set only once every check has passed.
    dac.type = *values.type;
    dac.atMin = *values.atMin;
    dac.atMax = *values.atMax;
    return std::nullopt;
}

}  // namespace tavrix
