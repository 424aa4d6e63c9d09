#pragma once
// The fields command: the field catalogue, one field per line.
#include <ostream>

namespace tavrix {

// "1A  Measuring Length              parameter" for every catalogued field.
void runFields(std::ostream& out);

}  // namespace tavrix
