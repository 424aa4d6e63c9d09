/*
 * Checks after a restore that the sensor holds what the backup file gave: each field of the backup
 * field set is read back, and restoreDifferences compares the readings with the file's values. The
 * result is either one confirming line on out, or each differing field listed on err with both
 * values in hexadecimal.
 */
#include "restore_verification.h"

#include <cstdio>

#include "argument_values.h"
#include "exchange_failure.h"
#include "sensorlink/field_catalogue.h"

namespace tavrix {
namespace {

// "0x%08X" gives ten characters for any 32-bit value, so twelve bytes hold it with its terminator.
std::string hex8(uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

}  // namespace

ExitCode verifyRestore(SensorSession& session, const sensorlink::FieldValues& fileValues, const std::string& file,
                       std::ostream& out, std::ostream& err) {
    sensorlink::FieldValues sensorValues;
    std::size_t compared = 0;
    // Every field of the set is read even where the file lacks it, but compared counts only the
    // fields the file has.
    for (const uint8_t field : sensorlink::backupFieldSet()) {
        const ExchangeResult result = session.read(field);
        // The first failed read stops the check.
        if (!result.ok) {
            reportExchangeFailure(err, "reading", field, result.failure);
            err << "tavrix: the restore was written and stored, but could not be verified\n";
            return kExitExchangeFailed;
        }
        sensorValues[field] = static_cast<uint32_t>(result.value);
        compared += fileValues.count(field);
    }
    const auto differences = sensorlink::restoreDifferences(fileValues, sensorValues);
    if (differences.empty()) {
        out << "verify: the sensor holds the values of " << file << " in the " << compared << " fields compared\n";
        return kExitSuccess;
    }
    err << "tavrix: after the restore the sensor holds other values than " << file << " in " << differences.size()
        << " of " << compared << " fields:\n";
    for (const auto& d : differences)
        err << "tavrix:   field " << describeField(d.field) << ": file " << hex8(d.fileValue) << ", sensor "
            << hex8(d.sensorValue) << "\n";
    return kExitExchangeFailed;
}

}  // namespace tavrix
