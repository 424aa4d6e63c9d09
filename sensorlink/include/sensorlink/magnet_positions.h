#pragma once
// The magnet positions as a user reads them: which magnets the outputs use,
// a position field shown in millimetres or inches, and the trend of the last
// minute of readings with the spread of each magnet over it. The field setup
// program's magnet view and the command-line tool share these.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "sensorlink/sensor_info.h"

namespace sensorlink {

// What an unused magnet shows in place of a position.
inline constexpr const char* kUnusedMagnetText = "****";
// What a magnet whose position could not be read shows: no number, so that
// a failed read never passes for a magnet at the flange.
inline constexpr const char* kUnreadPositionText = "----";

struct MagnetsInUse {
    bool magnet1 = false;
    bool magnet2 = false;
    bool operator==(const MagnetsInUse&) const = default;
};
// The magnets that the two output configuration words (fields 0x0A and 0x16)
// name in their bits 0 to 7.
MagnetsInUse magnetsInUse(uint32_t output1Configuration, uint32_t output2Configuration);

// A position field (micrometres) in millimetres or inches.
double positionInUnit(int32_t micrometres, LengthUnit unit);
// "%01.04f" of the position in `unit`; a failed read (nothing) shows
// kUnreadPositionText.
std::string formatMagnetPosition(std::optional<int32_t> micrometres, LengthUnit unit);

// The readings of both magnets over a sliding window (60 s unless told
// otherwise): every reading at the time it was taken, oldest first. A magnet
// that was not read (unused, or the read failed) has no value in a reading
// and counts neither for the spread nor for the scale of a plot.
class MagnetTrend {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kDefaultWindow{60};

    struct Reading {
        Clock::time_point at;
        std::array<std::optional<double>, 2> millimetres;  // magnet 1, magnet 2
    };

    explicit MagnetTrend(Clock::duration window = kDefaultWindow) : window_(window) {}

    // Adds a reading and drops those older than the window before `at`.
    // Readings must come in time order; one older than the newest is ignored.
    void add(Clock::time_point at, std::optional<double> magnet1Mm, std::optional<double> magnet2Mm);
    void clear() { readings_.clear(); }

    const std::deque<Reading>& readings() const { return readings_; }
    Clock::duration window() const { return window_; }
    // Largest minus smallest position of magnet 1 or 2 over the window, in
    // millimetres; none while the magnet has no value in the window.
    std::optional<double> spreadMillimetres(int magnet) const;
    // Smallest and largest position of a magnet over the window.
    std::optional<std::pair<double, double>> rangeMillimetres(int magnet) const;

private:
    Clock::duration window_;
    std::deque<Reading> readings_;
};

// "%01.04f" of a spread in `unit`, or "****" when there is none.
std::string formatSpread(std::optional<double> millimetres, LengthUnit unit);

}  // namespace sensorlink
