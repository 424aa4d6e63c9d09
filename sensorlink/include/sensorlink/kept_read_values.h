#pragma once
// What "Apply Changes" writes of a field it read. A view shows a read value
// converted and rounded (three decimals of a DAC fraction, micrometres shown
// in inches), so an entry the user left alone need not give back the value
// read: an error output of 0x0000FFFF on a 4-20 mA output shows as 20.000,
// and 20.000 mA is 0x00010000. A field therefore keeps its exact read value
// where the user left every entry it rests on as the read showed it; only a
// field with an entry the user changed is written as the entries give it.
// The output setup, the DAC calibration and the factory parameters (views
// and tool alike) write through this rule, each naming the entries a field
// rests on.
#include <cstdint>
#include <optional>
#include <string>

namespace sensorlink {

// Whether an entry's text `now` is the text `shown` after the read, or reads
// as the same number ("20" for "20.000"): retyping what is shown is no change.
bool sameEntry(const std::string& shown, const std::string& now);

// The value to write of a field: the value read where the user left every
// entry it rests on (`entriesLeft`) and a value was read, otherwise
// `entered`, what the entries give.
constexpr int32_t keptOrEntered(int32_t entered, bool entriesLeft, std::optional<int32_t> read) {
    return entriesLeft && read ? *read : entered;
}

}  // namespace sensorlink
