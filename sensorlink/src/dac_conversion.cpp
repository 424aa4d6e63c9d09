#include "sensorlink/dac_conversion.h"

#include <cmath>

namespace sensorlink {
namespace {
// high - low as a 32-bit integer, wrapping like the sensor's own arithmetic.
int32_t span(int low, int high) {
    return static_cast<int32_t>(static_cast<uint32_t>(high) - static_cast<uint32_t>(low));
}
}  // namespace

double dacCountsToOutput(int low, int high, int counts) {
    const double step = span(low, high) / 65536.0;
    return high - step * 65536.0 + step * counts;
}

uint16_t outputToDacCounts(int low, int high, double output) {
    const int32_t range = span(low, high);
    if (range == 0) return 0;
    const double step = range / 65536.0;
    const double counts = std::trunc((output - (high - step * 65536.0)) / step);
    // Counts outside 32 bits (or not a number) have no meaningful low half;
    // they give what an out-of-range conversion gives on the sensor's side: 0.
    if (!(counts >= -2147483648.0 && counts <= 2147483647.0)) return 0;
    return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(counts)));
}

}  // namespace sensorlink
