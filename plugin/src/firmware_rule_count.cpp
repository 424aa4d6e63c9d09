#include "plugin/firmware_rule_count.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "basekit/sql_connection.h"
#include "sensorlink/firmware_file_check.h"

namespace plugin {
namespace {

using Outcome = FirmwareRuleCount::Outcome;

// Takes the row lock of the version's enabled rules without changing them.
constexpr const char* kLockRules =
    "UPDATE [Tavrix Firmware Rules] SET Uploads = Uploads WHERE Enabled = 1 AND [Current SW Rev] = ?";
constexpr const char* kWriteUploads =
    "UPDATE [Tavrix Firmware Rules] SET Uploads = ? WHERE Enabled = 1 AND [Current SW Rev] = ?";

// What the lookup statement found.
struct FoundRules {
    bool ran = false;  // else the connection's message says why
    int count = 0;
    std::string file;     // the last row's
    std::string uploads;  // the last row's
};

FoundRules lookUpRules(SQLConnection& connection, const std::string& version) {
    FoundRules found;
    std::unique_ptr<SQLRecordset> rows = connection.openFromCommand(
        "SELECT [Firmware Filename],Uploads FROM [Tavrix Firmware Rules] WHERE Enabled = 1 AND [Current SW Rev] = '" +
        version + "'");
    if (!rows) return found;
    found.ran = true;
    while (rows->readRow() == 1) {
        ++found.count;
        rows->getValue("Firmware Filename", found.file, "");
        rows->getValue("Uploads", found.uploads, "");
    }
    rows->close();
    return found;
}

// The rule's file name, a relative one taken from the base folder.
std::string resolvedFile(const std::string& file, const std::string& baseFolder) {
    const std::filesystem::path path(file);
    if (file.empty() || path.is_absolute() || baseFolder.empty()) return file;
    return (std::filesystem::path(baseFolder) / path).lexically_normal().string();
}

FirmwareRuleCount failure(std::string reason) { return {Outcome::Failed, std::move(reason), "", 0}; }

// The count inside the open transaction; the caller commits it, or rolls it
// back when this fails.
FirmwareRuleCount countUnderLock(SQLConnection& connection, const std::string& version, const std::string& file) {
    long rowsLocked = 0;
    if (connection.runUpdateCommand(kLockRules, {version}, rowsLocked) != 1)
        return failure(connection.getErrorMessage());
    const FoundRules locked = lookUpRules(connection, version);
    if (!locked.ran) return failure(connection.getErrorMessage());
    if (locked.count != 1 || locked.file != file)
        return failure("The firmware rule for FW " + version +
                       " changed in [Tavrix Firmware Rules] while its upload was being counted");
    const TableNumber uploads = tableNumber(locked.uploads, kUploadsRange);
    if (!uploads.value)
        return failure("Invalid Uploads entry of '" + locked.uploads + "' in [Tavrix Firmware Rules] for FW " +
                       version + ": " + uploads.fault);
    const long long next = *uploads.value + 1;
    long written = 0;
    if (connection.runUpdateCommand(kWriteUploads, {std::to_string(next), version}, written) != 1)
        return failure(connection.getErrorMessage());
    if (written != 1)
        return failure("The upload for FW " + version + " was counted in " + std::to_string(written) +
                       " rows of [Tavrix Firmware Rules] instead of one");
    return {Outcome::Counted, "", file, next};
}

}  // namespace

FirmwareRuleCount countFirmwareRule(SQLConnection& connection, const std::string& version,
                                    const std::string& baseFolder) {
    // The lookup alone takes no lock: most sensors have no rule.
    const FoundRules rules = lookUpRules(connection, version);
    if (!rules.ran) return failure(connection.getErrorMessage());
    if (rules.count == 0) return {Outcome::NoRule, "", "", 0};
    if (rules.count > 1)
        return failure("Invalid record count for Tavrix Analog Firmware of " + std::to_string(rules.count) +
                       " for FW " + version);
    // Checked before counting: a refused file is no upload.
    const std::string file = resolvedFile(rules.file, baseFolder);
    if (const sensorlink::FirmwareFileCheck check = sensorlink::checkFirmwareFile(file); !check.usable)
        return failure("Firmware file '" + file + "' refused before the download: " + check.reason);

    if (connection.beginTransaction() != 1) return failure(connection.getErrorMessage());
    FirmwareRuleCount counted = countUnderLock(connection, version, rules.file);
    if (counted.outcome != Outcome::Counted) {
        connection.rollbackTransaction();
        return counted;
    }
    if (connection.commitTransaction() != 1) {
        FirmwareRuleCount failed = failure(connection.getErrorMessage());
        connection.rollbackTransaction();
        return failed;
    }
    counted.firmwareFile = file;  // the rule's name, resolved
    return counted;
}

}  // namespace plugin
