#pragma once
// Conversions between DAC counts and output values. `low` is the output at
// count 0 and `high` the output at count 65536, in the output's unit.
#include <cstdint>

namespace sensorlink {

double dacCountsToOutput(int low, int high, int counts);
// The count that gives `output`, truncated toward zero, low 16 bits kept
// (an output equal to `high` gives 0). With high equal to low no count
// exists: the result is 0.
uint16_t outputToDacCounts(int low, int high, double output);

}  // namespace sensorlink
