#pragma once
// The one-line report of a failed exchange on standard error.
#include <cstdint>
#include <ostream>
#include <string>

namespace tavrix {

// "tavrix: reading field 0x1A (Measuring Length) failed: no response"
void reportExchangeFailure(std::ostream& err, const char* action, uint8_t field, const std::string& failure);

}  // namespace tavrix
