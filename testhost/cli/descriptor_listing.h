#pragma once
// `tavrix-host list`: a brick's descriptors as a table, one line each after
// a header, the columns separated by tabs, a null text shown as "-":
//   kind  class  display name  view class  text 6  text 7  settings
// Settings are key=value, separated by "; ".
#include <memory>
#include <ostream>
#include <vector>

#include "basekit/brick_descriptor.h"

namespace host {

// "segment", "function", "device", "command", or the number.
std::string kindName(int kind);

void listDescriptors(const std::vector<std::unique_ptr<BrickDescriptor>>& descriptors, std::ostream& out);

}  // namespace host
