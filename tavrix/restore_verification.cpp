/*
 * Verifies a restore by reading every field of the backup set back from the sensor into a map.
 * restoreDifferences then compares that map with the file's values. The first read that fails ends
 * the verification.
 */
#include "restore_verification.h"

#include "exchange_failure.h"
#include "sensorlink/echoed_argument.h"
#include "sensorlink/field_catalogue.h"
#include "write_and_store.h"

namespace tavrix {

ExitCode verifyRestore(SensorSession& session, const sensorlink::FieldValues& fileValues, const std::string& file,
                       std::ostream& out, std::ostream& err) {
    sensorlink::FieldValues sensorValues;
    std::size_t compared = 0;
    for (const uint8_t field : sensorlink::backupFieldSet()) {
        const ExchangeResult result = session.read(field);
        if (!result.ok) {
            reportExchangeFailure(err, "reading", field, result.failure);
            err << "tavrix: the restore was written and stored, but could not be verified\n";
            return kExitExchangeFailed;
        }
        sensorValues[field] = static_cast<uint32_t>(result.value);
        // Only fields the file also holds count as compared.
        compared += fileValues.count(field);
    }
    const auto differences = sensorlink::restoreDifferences(fileValues, sensorValues);
    if (differences.empty()) {
        out << "verify: the sensor holds the values of " << sensorlink::echoedFileName(file) << " in the " << compared << " fields compared\n";
        return kExitSuccess;
    }
    reportDifferences(err, "after the restore", sensorlink::echoedFileName(file), differences, compared, "file");
    // Differences give the same exit code as a failed read.
    return kExitExchangeFailed;
}

}  // namespace tavrix
