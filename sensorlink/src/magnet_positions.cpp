/*
 * Works out which magnets the output configurations use and formats magnet positions and spreads
 * in a chosen length unit. MagnetTrend keeps a time window of readings and reports the range and
 * spread of each magnet within it.
 */
#include "sensorlink/magnet_positions.h"

#include <algorithm>
#include <cstdio>

namespace sensorlink {
namespace {

constexpr uint32_t kMagnetByte = 0xFF;
constexpr uint32_t kMagnet1 = 1;
constexpr uint32_t kMagnet2 = 2;

std::string fourDecimals(double value) {
    char text[48];
    // Always four decimals, so 12.5 gives "12.5000".
    std::snprintf(text, sizeof text, "%01.04f", value);
    return text;
}

}  // namespace

MagnetsInUse magnetsInUse(uint32_t output1Configuration, uint32_t output2Configuration) {
    MagnetsInUse used;
    for (uint32_t configuration : {output1Configuration, output2Configuration}) {
        // Only the low byte of each configuration is read, so 0x0102 selects magnet 2.
        const uint32_t magnet = configuration & kMagnetByte;
        used.magnet1 = used.magnet1 || magnet == kMagnet1;
        used.magnet2 = used.magnet2 || magnet == kMagnet2;
    }
    return used;
}

double positionInUnit(int32_t micrometres, LengthUnit unit) { return millimetresInUnit(micrometres * 0.001, unit); }

std::string formatMagnetPosition(std::optional<int32_t> micrometres, LengthUnit unit) {
    return micrometres ? fourDecimals(positionInUnit(*micrometres, unit)) : kUnreadPositionText;
}

void MagnetTrend::add(Clock::time_point at, std::optional<double> magnet1Mm, std::optional<double> magnet2Mm) {
    // A reading older than the last one is dropped, but an equal time is kept. Readings older than
    // the window before the new reading are then removed.
    if (!readings_.empty() && at < readings_.back().at) return;
    readings_.push_back({at, {magnet1Mm, magnet2Mm}});
    while (!readings_.empty() && readings_.front().at < at - window_) readings_.pop_front();
}

std::optional<std::pair<double, double>> MagnetTrend::rangeMillimetres(int magnet) const {
    // Magnets are numbered 1 and 2. Unread values are skipped, and when none were read the range
    // is nullopt.
    if (magnet != 1 && magnet != 2) return std::nullopt;
    std::optional<std::pair<double, double>> range;
    for (const Reading& r : readings_) {
        const auto& value = r.millimetres[magnet - 1];
        if (!value) continue;
        if (!range)
            range = std::make_pair(*value, *value);
        else
            range = std::make_pair(std::min(range->first, *value), std::max(range->second, *value));
    }
    return range;
}

std::optional<double> MagnetTrend::spreadMillimetres(int magnet) const {
    const auto range = rangeMillimetres(magnet);
    if (!range) return std::nullopt;
    // For example, readings from 12.0 to 12.5 give a spread of 0.5.
    return range->second - range->first;
}

std::string formatSpread(std::optional<double> millimetres, LengthUnit unit) {
    return millimetres ? fourDecimals(millimetresInUnit(*millimetres, unit)) : kUnusedMagnetText;
}

}  // namespace sensorlink
