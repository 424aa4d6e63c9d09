/*
 * Reads every sensor information field in step order, storing each value at its step's index, then
 * renders the decoded tables in the chosen length unit.
 */
#include "info_command.h"

#include "exchange_failure.h"
#include "sensor_info_table.h"

namespace tavrix {

ExitCode runInfo(SensorSession& session, const Options& options, std::ostream& out, std::ostream& err) {
    SensorInfoValues values{};
    for (int step = 0; step < sensorlink::info::kSteps; ++step) {
        const uint8_t field = sensorlink::info::fieldOfStep(step);
        const ExchangeResult result = session.read(field);
        // A failed read returns at once, so out gets nothing.
        if (!result.ok) {
            reportExchangeFailure(err, "reading", field, result.failure);
            return kExitExchangeFailed;
        }
        values[static_cast<std::size_t>(step)] = result.value;
    }
    out << renderSensorInfo(sensorInfoTables(values, options.lengthUnit));
    return kExitSuccess;
}

}  // namespace tavrix
