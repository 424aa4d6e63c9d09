#include "magnet_watch.h"

#include <algorithm>
#include <optional>
#include <string>

#include "exchange_failure.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/magnet_positions.h"

namespace tavrix {
namespace {

namespace f = sensorlink::field;
using Clock = sensorlink::MagnetTrend::Clock;

const char* unitName(sensorlink::LengthUnit unit) { return unit == sensorlink::LengthUnit::Inches ? "in" : "mm"; }

struct MagnetColumn {
    int number;
    uint8_t field;
    bool used;
};

}  // namespace

ExitCode runMagnetWatch(SensorSession& session, const MagnetWatchSettings& settings, std::ostream& out,
                        std::ostream& err, const platform::InterruptWait& interrupted) {
    const uint8_t configurationFields[] = {f::kConfiguration, f::kConfiguration + f::kOutput2Offset};
    uint32_t configurations[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const ExchangeResult read = session.read(configurationFields[i]);
        if (!read.ok) {
            reportExchangeFailure(err, "reading", configurationFields[i], read.failure);
            return kExitExchangeFailed;
        }
        configurations[i] = static_cast<uint32_t>(read.value);
    }
    const sensorlink::MagnetsInUse used = sensorlink::magnetsInUse(configurations[0], configurations[1]);
    const MagnetColumn magnets[] = {{1, f::kMagnet1Position, used.magnet1}, {2, f::kMagnet2Position, used.magnet2}};
    const char* unit = unitName(settings.unit);

    sensorlink::MagnetTrend trend;
    ExitCode code = kExitSuccess;
    bool lineLost = false;
    // Readings keep a fixed cadence from the first: each is due a whole
    // number of intervals after it, whatever the one before took, so the
    // rate is the interval's and no rounding adds up.
    const Clock::time_point first = Clock::now();
    long long slot = 0;
    do {
        const Clock::time_point started = Clock::now();
        std::string line;
        std::optional<double> millimetres[2];
        for (const MagnetColumn& m : magnets) {
            const ExchangeResult read = session.read(m.field);
            std::string shown;
            if (!m.used) {
                shown = sensorlink::kUnusedMagnetText;
            } else if (read.ok) {
                shown = sensorlink::formatMagnetPosition(read.value, settings.unit) + " " + unit;
                millimetres[m.number - 1] = read.value * 0.001;
            } else {
                shown = "failed (" + read.failure + ")";
            }
            if (!read.ok) code = kExitExchangeFailed;
            line += (m.number == 1 ? "" : "  ") + ("Magnet " + std::to_string(m.number) + ": " + shown);
        }
        trend.add(started, millimetres[0], millimetres[1]);
        out << line << std::endl;
        // Readings that nobody can see are not worth taking: an output that
        // fails ends the watch (the end of the program says why).
        if (!out) return kExitExchangeFailed;
        if (session.device().isCommMissing() == 1) {
            err << "tavrix: the line to the sensor was lost\n";
            lineLost = true;
            break;
        }
        const Clock::time_point now = Clock::now();
        // A reading that took longer than its interval gives up the slots it
        // overran rather than hurrying the next ones.
        slot = std::max(slot + 1, static_cast<long long>((now - first) / settings.interval) + 1);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(first + slot * settings.interval - now);
        // Never more than one interval; an interrupt ends the wait at once.
        if (interrupted(std::clamp(left, std::chrono::milliseconds(0), settings.interval))) break;
    } while (true);

    std::string spread = "Spread over the last " + std::to_string(sensorlink::MagnetTrend::kDefaultWindow.count()) + " s:";
    for (const MagnetColumn& m : magnets) {
        const auto value = m.used ? trend.spreadMillimetres(m.number) : std::nullopt;
        spread += (m.number == 1 ? " " : "  ") + ("Magnet " + std::to_string(m.number) + ": " +
                                                 sensorlink::formatSpread(value, settings.unit)) +
                  (value ? std::string(" ") + unit : std::string());
    }
    out << spread << std::endl;
    return lineLost ? kExitExchangeFailed : code;
}

}  // namespace tavrix
