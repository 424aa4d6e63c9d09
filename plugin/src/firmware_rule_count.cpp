#include "plugin/firmware_rule_count.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "basekit/sql_connection.h"
#include "sensorlink/firmware_file_check.h"

namespace plugin {
namespace {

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
    // Bound, not spliced: the version is whatever the caller was given.
    std::unique_ptr<SQLRecordset> rows = connection.openFromCommand(
        "SELECT [Firmware Filename],Uploads FROM [Tavrix Firmware Rules] WHERE Enabled = 1 AND [Current SW Rev] = ?",
        {version});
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

// Uploads as a count, or the reason it is none.
struct UploadsValue {
    std::optional<long long> count;
    std::string fault;
};

UploadsValue uploadsCount(const std::string& text, const std::string& version) {
    const TableNumber uploads = tableNumber(text, kUploadsRange);
    if (uploads.value) return {*uploads.value, ""};
    return {std::nullopt, "Invalid Uploads entry of '" + text + "' in [Tavrix Firmware Rules] for FW " + version +
                              ": " + uploads.fault};
}

FirmwareRule ruleFailure(const std::string& version, std::string reason) {
    FirmwareRule rule;
    rule.outcome = FirmwareRule::Outcome::Failed;
    rule.reason = std::move(reason);
    rule.version = version;
    return rule;
}

FirmwareUploadCount notCounted(std::string reason) { return {false, std::move(reason), 0}; }

// The count inside the open transaction; the caller commits it, or rolls it
// back when this fails.
FirmwareUploadCount countUnderLock(SQLConnection& connection, const FirmwareRule& rule) {
    long rowsLocked = 0;
    if (connection.runUpdateCommand(kLockRules, {rule.version}, rowsLocked) != 1)
        return notCounted(connection.getErrorMessage());
    const FoundRules locked = lookUpRules(connection, rule.version);
    if (!locked.ran) return notCounted(connection.getErrorMessage());
    if (locked.count != 1 || locked.file != rule.ruleFile)
        return notCounted("The firmware rule for FW " + rule.version +
                          " changed in [Tavrix Firmware Rules] while its upload was being counted");
    const UploadsValue uploads = uploadsCount(locked.uploads, rule.version);
    if (!uploads.count) return notCounted(uploads.fault);
    const long long next = *uploads.count + 1;
    long written = 0;
    if (connection.runUpdateCommand(kWriteUploads, {std::to_string(next), rule.version}, written) != 1)
        return notCounted(connection.getErrorMessage());
    if (written != 1)
        return notCounted("The upload for FW " + rule.version + " was counted in " + std::to_string(written) +
                          " rows of [Tavrix Firmware Rules] instead of one");
    return {true, "", next};
}

}  // namespace

FirmwareRule findFirmwareRule(SQLConnection& connection, const std::string& version, const std::string& baseFolder) {
    // The lookup takes no lock: most sensors have no rule, and the count
    // reads the rule again under its lock.
    const FoundRules rules = lookUpRules(connection, version);
    if (!rules.ran) return ruleFailure(version, connection.getErrorMessage());
    if (rules.count == 0) {
        FirmwareRule none;
        none.outcome = FirmwareRule::Outcome::NoRule;
        none.version = version;
        return none;
    }
    if (rules.count > 1)
        return ruleFailure(version, "Invalid record count for Tavrix Analog Firmware of " +
                                        std::to_string(rules.count) + " for FW " + version);
    // Checked before any download: a refused file, or an Uploads that
    // cannot be counted, would leave the sensor in its bootloader for nothing.
    const std::string file = resolvedFile(rules.file, baseFolder);
    if (const sensorlink::FirmwareFileCheck check = sensorlink::checkFirmwareFile(file); !check.usable)
        return ruleFailure(version, "Firmware file '" + file + "' refused before the download: " + check.reason);
    const UploadsValue uploads = uploadsCount(rules.uploads, version);
    if (!uploads.count) return ruleFailure(version, uploads.fault);

    FirmwareRule found;
    found.outcome = FirmwareRule::Outcome::Found;
    found.version = version;
    found.ruleFile = rules.file;
    found.firmwareFile = file;
    found.uploads = *uploads.count;
    return found;
}

FirmwareUploadCount countFirmwareUpload(SQLConnection& connection, const FirmwareRule& rule) {
    if (rule.outcome != FirmwareRule::Outcome::Found)
        return notCounted("No firmware rule was found for FW " + rule.version + ": nothing to count");
    if (connection.beginTransaction() != 1) return notCounted(connection.getErrorMessage());
    FirmwareUploadCount counted = countUnderLock(connection, rule);
    if (!counted.counted) {
        connection.rollbackTransaction();
        return counted;
    }
    if (connection.commitTransaction() != 1) {
        FirmwareUploadCount failed = notCounted(connection.getErrorMessage());
        connection.rollbackTransaction();
        return failed;
    }
    return counted;
}

}  // namespace plugin
