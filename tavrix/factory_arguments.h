#pragma once
// The arguments of the factory command: show, or set with NAME VALUE pairs
// named and given as the rows of the field setup program's factory
// parameters view.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sensorlink/length_unit.h"

namespace tavrix {

struct FactoryRequest {
    bool set = false;
    // NAME VALUE pairs in argument order; each is entered as an edit of its
    // row would be, so a later one sees the effect of an earlier one (a
    // cycle time brings its VWindow, which a VWindow after it overrides).
    std::vector<std::pair<std::string, std::string>> entries;
    bool operator==(const FactoryRequest&) const = default;
};

// Reads "show" or "set NAME VALUE..." and checks every name and value
// (lengths in `unit`); the message names what is wrong.
std::optional<std::string> parseFactoryArguments(const std::vector<std::string>& args, sensorlink::LengthUnit unit,
                                                 FactoryRequest& request);

}  // namespace tavrix
