#pragma once
// The arguments of "output N show" and "output N set --function F ...": the
// output number, the action and, for set, every option of the view's entries.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"

namespace tavrix {

// True for the options that carry an entry of "output N set".
bool isOutputSetOption(const std::string& name);

// `words`: the words after "output"; `values`: the set options given, by name.
// Fills `output` or returns what was wrong.
std::optional<std::string> parseOutputArguments(const std::vector<std::string>& words,
                                                const std::map<std::string, std::string>& values, bool yes,
                                                OutputOptions& output);

// The function code of a --function name (inactive 0, position 1, velocity 2,
// velocity-no-direction 3), or nothing.
std::optional<int> outputFunctionByName(const std::string& name);

}  // namespace tavrix
