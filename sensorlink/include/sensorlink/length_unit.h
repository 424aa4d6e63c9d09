#pragma once
// The unit a user reads and enters lengths in (velocities per second alike):
// millimetres or inches. The sensor keeps millimetres, micrometres and
// tenths of a millimetre per second; the inch factor and the two conversions
// live here once.
namespace sensorlink {

// The values are those a program's settings store (0 millimetres, 1 inches).
enum class LengthUnit { Millimetres = 0, Inches = 1 };

constexpr double kMillimetresPerInch = 25.4;
constexpr double kInchesPerMillimetre = 1.0 / kMillimetresPerInch;
// Divided by a wire speed in m/s (micrometres per microsecond), it gives
// microseconds per inch.
constexpr double kMicrometresPerInch = kMillimetresPerInch * 1000.0;

// A length (or velocity) in millimetres shown in `unit`.
constexpr double millimetresInUnit(double millimetres, LengthUnit unit) {
    return unit == LengthUnit::Inches ? millimetres * kInchesPerMillimetre : millimetres;
}
// A length (or velocity) entered in `unit`, in millimetres.
constexpr double millimetresOfEntry(double entry, LengthUnit unit) {
    return unit == LengthUnit::Inches ? entry * kMillimetresPerInch : entry;
}

}  // namespace sensorlink
