/*
 * Reads each sensor information field in table order and renders the tables in the options' length
 * unit. The first failed read is reported on err and ends the command with nothing printed to out.
 */
#include "info_command.h"

#include "exchange_failure.h"
#include "sensor_info_table.h"

namespace tavrix {

ExitCode runInfo(SensorSession& session, const Options& options, std::ostream& out, std::ostream& err) {
    SensorInfoValues values{};
    for (std::size_t i = 0; i < kSensorInfoFields.size(); ++i) {
        const ExchangeResult result = session.read(kSensorInfoFields[i]);
        if (!result.ok) {
            reportExchangeFailure(err, "reading", kSensorInfoFields[i], result.failure);
            return kExitExchangeFailed;
        }
        values[i] = result.value;
    }
    out << renderSensorInfo(sensorInfoTables(values, options.lengthUnit));
    return kExitSuccess;
}

}  // namespace tavrix
