#pragma once
// The field values of a sensor as it leaves the factory: 1000 mm measuring
// length, two 4-20 mA current outputs, output 1 driven by magnet 1, output 2
// by magnet 2.
#include <array>
#include <cstdint>

namespace simulator {

inline constexpr int32_t kDefaultMagnet1Um = 250000;
inline constexpr int32_t kDefaultMagnet2Um = 750000;

std::array<int32_t, 256> defaultSensorFields();

}  // namespace simulator
