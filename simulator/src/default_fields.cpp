#include "default_fields.h"

namespace simulator {
namespace {

// Hardware type code of the global configuration (bits 16-19 and 20-23):
// both outputs sit on one output board, so output 2 is of output 1's type.
constexpr int32_t kCurrentOutput = 2;

// An output's DAC value as a fraction of C0..C1 in 16.16 form.
constexpr int32_t dacFraction(int32_t output, int32_t c0, int32_t c1) {
    return static_cast<int32_t>((static_cast<int64_t>(output) - c0) * 65536 / (c1 - c0));
}

struct OutputDefaults {
    uint8_t firstField;     // 0x01 for output 1, 0x0D for output 2
    int32_t c0;             // milli-units at DAC count 0
    int32_t c1;             // milli-units at full count
    int32_t configuration;  // magnet, function, output number
};

void putOutput(std::array<int32_t, 256>& f, const OutputDefaults& o) {
    constexpr int32_t nullUm = 0;
    constexpr int32_t spanUm = 1000000;
    const auto at = [&](int offset) -> int32_t& { return f[o.firstField + offset]; };
    at(0) = nullUm;
    at(1) = spanUm;
    at(2) = static_cast<int32_t>((int64_t{1} << 32) / (spanUm - nullUm));
    at(3) = dacFraction(o.c0, o.c0, o.c1);         // offset: C0 at the null setpoint
    at(4) = dacFraction(o.c1, o.c0, o.c1);         // gain: the full range up to the span
    at(5) = o.c0;
    at(6) = o.c1;
    at(7) = dacFraction(o.c0, o.c0, o.c1);         // error low: bottom of the range
    at(8) = dacFraction(o.c1, o.c0, o.c1) - 1;     // error high: the DAC's top count
    at(9) = o.configuration;
    at(10) = dacFraction(o.c0, o.c0, o.c1);        // global error: bottom of the range
}

}  // namespace

std::array<int32_t, 256> defaultSensorFields() {
    std::array<int32_t, 256> f{};
    putOutput(f, {0x01, 4000, 20000, 0x00010101});   // 4-20 mA, position of magnet 1
    putOutput(f, {0x0D, 4000, 20000, 0x00020102});   // 4-20 mA, position of magnet 2
    f[0x19] = 123456;   // serial number
    f[0x1A] = 1000;     // measuring length, mm
    f[0x1B] = 283000;   // gradient
    f[0x1C] = 2000;     // cycle time
    constexpr int32_t vWindow = 20;
    constexpr int32_t filterNone = 0;
    constexpr int32_t chargePumpOneStage = 0x40;
    f[0x1D] = vWindow | (filterNone << 6) | (chargePumpOneStage << 8) | (kCurrentOutput << 16) |
              (kCurrentOutput << 20);
    f[0x1E] = 0;        // offset
    f[0x47] = 203;      // firmware version
    return f;
}

}  // namespace simulator
