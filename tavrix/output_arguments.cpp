/*
 * Checks the words and option values of the output command: show takes no options, while set needs
 * every option in kSetOptions, a known function name, magnet 1 or 2, and decimal numbers for the
 * numeric options, before the values are copied into OutputOptions. Each failure returns a message
 * naming the bad argument; success returns nothing.
 */
#include "output_arguments.h"

#include "argument_values.h"
#include "sensorlink/echoed_argument.h"

namespace tavrix {
namespace {

// The options of "output N set", in the order the help names them.
constexpr const char* kSetOptions[] = {"--function", "--magnet",  "--null",     "--span",     "--out-null",
                                       "--out-span", "--err-low", "--err-high", "--err-other"};
// kSetOptions without --function and --magnet; each of these must pass isDecimalNumber.
constexpr const char* kNumberOptions[] = {"--null",    "--span",     "--out-null", "--out-span",
                                          "--err-low", "--err-high", "--err-other"};

struct FunctionName {
    const char* name;
    int code;
};
// Maps each --function word to the code outputFunctionByName returns; e.g. velocity gives 2.
constexpr FunctionName kFunctions[] = {
    {"inactive", 0}, {"position", 1}, {"velocity", 2}, {"velocity-no-direction", 3}};

}  // namespace

bool isOutputSetOption(const std::string& name) {
    for (const char* option : kSetOptions)
        if (name == option) return true;
    return false;
}

std::optional<int> outputFunctionByName(const std::string& name) {
    for (const auto& f : kFunctions)
        if (name == f.name) return f.code;
    return std::nullopt;
}

std::optional<std::string> parseOutputArguments(const std::vector<std::string>& words,
                                                const std::map<std::string, std::string>& values, bool yes,
                                                OutputOptions& output) {
    // Exactly two words: the output number, then the action.
    if (words.size() != 2) return std::string("output needs the output number and show or set: output 1 show");
    if (words[0] != "1" && words[0] != "2") return "output " + sensorlink::echoedArgument(words[0]) + " does not exist: give 1 or 2";
    output.output = words[0] == "1" ? 1 : 2;
    if (words[1] == "show") {
        // values is a sorted map, so the option reported is the alphabetically first one given,
        // e.g. --err-high before --span.
        if (!values.empty()) return values.begin()->first + " applies only to output N set";
        if (yes) return std::string("--yes applies only to output N set");
        output.set = false;
        return std::nullopt;
    }
    if (words[1] != "set") return "unknown output action " + sensorlink::echoedArgument(words[1]) + ": give show or set";
    std::string missing;
    for (const char* option : kSetOptions)
        if (!values.contains(option)) missing += std::string(missing.empty() ? "" : ", ") + option;
    if (!missing.empty()) return "output " + words[0] + " set needs every entry of the view; missing: " + missing;
    if (!outputFunctionByName(values.at("--function")))
        return "--function " + sensorlink::echoedArgument(values.at("--function")) + " is not one of inactive, position, velocity, velocity-no-direction";
    if (values.at("--magnet") != "1" && values.at("--magnet") != "2")
        return "--magnet " + sensorlink::echoedArgument(values.at("--magnet")) + " is not a magnet: give 1 or 2";
    for (const char* option : kNumberOptions)
        if (!isDecimalNumber(values.at(option)))
            return std::string(option) + " " + sensorlink::echoedArgument(values.at(option)) + " is not a decimal number (such as 12.5 or -3)";
    // The rest of output is filled only after all checks pass; on a failure at most output.output
    // has been set.
    output.set = true;
    output.values = values;
    output.yes = yes;
    return std::nullopt;
}

}  // namespace tavrix
