/*
 * Runs the raw field commands read, write and save. Each makes one sensor exchange per field, and
 * each stops at its first failure with a one-line report and kExitExchangeFailed.
 */
#include "field_commands.h"

#include <cstdio>

#include "exchange_failure.h"
#include "sensorlink/field_catalogue.h"

namespace tavrix {

ExitCode runRead(SensorSession& session, const Options& options, std::ostream& out, std::ostream& err) {
    for (const uint8_t field : options.readFields) {
        const ExchangeResult result = session.read(field);
        if (!result.ok) {
            reportExchangeFailure(err, "reading", field, result.failure);
            return kExitExchangeFailed;
        }
        char line[16];
        // Two hex digits of field and eight of value; the cast prints a negative value as its bit
        // pattern, so -1 gives FFFFFFFF. The 16-byte buffer holds these 11 characters and the
        // terminator.
        std::snprintf(line, sizeof line, "%02X:%08X", field, static_cast<unsigned>(result.value));
        out << line << "\n";
    }
    return kExitSuccess;
}

ExitCode runWrite(SensorSession& session, const Options& options, std::ostream& err) {
    // The pairs already written stay written when a later one fails.
    for (const FieldWrite& w : options.writes) {
        const ExchangeResult result = session.write(w.field, w.value);
        if (!result.ok) {
            reportExchangeFailure(err, "writing", w.field, result.failure);
            return kExitExchangeFailed;
        }
    }
    return kExitSuccess;
}

ExitCode runSave(SensorSession& session, std::ostream& err) {
    // The field number and the value to write both come from the catalogue's entry for saving the
    // user space.
    const sensorlink::CommandField save = sensorlink::findCommandField(sensorlink::field::kSaveUserSpace).value();
    const ExchangeResult result = session.write(save.number, save.value);
    if (!result.ok) {
        reportExchangeFailure(err, "writing", save.number, result.failure);
        return kExitExchangeFailed;
    }
    return kExitSuccess;
}

}  // namespace tavrix
