/*
 * Takes one magnet-read cycle from the session and prints each magnet's position in millimetres
 * with three decimals, reporting a magnet that failed on err instead of printing its line.
 */
#include "magnet_command.h"

#include <cstdio>

#include "exchange_failure.h"
#include "sensorlink/field_catalogue.h"

namespace tavrix {

ExitCode runMagnets(SensorSession& session, std::ostream& out, std::ostream& err) {
    const MagnetPositions positions = session.readMagnets();
    const struct {
        int number;
        uint8_t field;
        const MagnetReading& reading;
    } magnets[] = {{1, sensorlink::field::kMagnet1Position, positions.magnet1},
                   {2, sensorlink::field::kMagnet2Position, positions.magnet2}};
    ExitCode code = kExitSuccess;
    for (const auto& m : magnets) {
        if (!m.reading.ok) {
            reportExchangeFailure(err, "reading", m.field, m.reading.failure);
            code = kExitExchangeFailed;
            // Continues so the other magnet is still shown; the exit code stays failed.
            continue;
        }
        char line[64];
        std::snprintf(line, sizeof line, "Magnet %d: %.3f mm", m.number, m.reading.millimetres);
        out << line << "\n";
    }
    return code;
}

}  // namespace tavrix
