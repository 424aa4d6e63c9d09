/*
 * Checks the file of the backup, restore or firmware command before any exchange, and hands back
 * what the command needs in a CommandFileCheck. Backup only tests that its target path can be
 * written. Restore reads and validates the backup text and decides what to do with fields the file
 * lacks. Firmware reads the text within a size limit and checks it as an image. Each refusal is
 * printed with the echoed file name and gives kExitUsage; other commands pass with the default
 * result.
 */
#include "file_checks.h"

#include "backup_file.h"
#include "sensorlink/echoed_argument.h"
#include "sensorlink/field_catalogue.h"
#include "sensorlink/firmware_burner.h"
#include "sensorlink/firmware_file_check.h"

namespace tavrix {
namespace {

ExitCode checkBackupTarget(const Options& options, std::ostream& err) {
    // The problem text returned is printed as the reason.
    if (const auto problem = backupPathProblem(options.file)) {
        err << "tavrix: cannot write backup file " << sensorlink::echoedFileName(options.file) << ": " << *problem << "\n";
        return kExitUsage;
    }
    return kExitSuccess;
}

// A restore writes every field of the backup set: one the file lacks would
// go out with whatever the tool's field table holds. Only with --partial are
// such fields read from the sensor first, so that they go back unchanged.
CommandFileCheck checkRestoreSource(const Options& options, std::ostream& err) {
    InputFile input;
    const BackupFileCheck check = checkBackupFile(options.file, input);
    // An unreadable file and text that is not a backup file get separate messages, so the user can
    // tell access problems from content problems.
    if (check.unreadable) {
        err << "tavrix: cannot read backup file " << sensorlink::echoedFileName(options.file) << ": " << *check.unreadable << "\n";
        return {kExitUsage, {}, {}, {}};
    }
    const sensorlink::BackupFileReading& reading = check.reading;
    if (!reading.accepted()) {
        err << "tavrix: " << sensorlink::echoedFileName(options.file) << " is not a backup file: " << reading.problemText() << "\n";
        return {kExitUsage, {}, {}, {}};
    }
    // With --partial the missing fields travel on, to be read from the sensor first; the text and
    // the file's values go along for the restore and its verify step. When nothing is missing the
    // list is empty.
    if (reading.missing.empty() || options.partial) return {kExitSuccess, reading.missing, std::move(input), reading.values};
    err << "tavrix: " << sensorlink::echoedFileName(options.file) << " lacks " << reading.missing.size() << " of the "
        << sensorlink::backupFieldSet().size() << " fields of a backup:";
    // Each missing field is printed by its description, separated by commas after the first.
    for (std::size_t i = 0; i < reading.missing.size(); ++i)
        err << (i ? ", " : " ") << sensorlink::describeField(reading.missing[i]);
    err << "; nothing was sent (restore with --partial to keep the sensor's values of these fields)\n";
    return {kExitUsage, {}, {}, {}};
}

CommandFileCheck checkFirmwareImage(const Options& options, std::ostream& err) {
    InputFile input;
    // The read is capped at kMaxFirmwareTextBytes. A read failure becomes an unusable check whose
    // reason is the read problem, so both cases share the report below.
    const auto unreadable = readInputFile(options.file, sensorlink::kMaxFirmwareTextBytes, input);
    const sensorlink::FirmwareFileCheck check =
        unreadable ? sensorlink::FirmwareFileCheck{false, *unreadable, 0, 0, {}} : sensorlink::checkFirmwareText(input.text);
    if (!check.usable) {
        err << "tavrix: " << sensorlink::echoedFileName(options.file) << " is not a usable firmware file: " << check.reason
            << "; nothing was sent\n";
        return {kExitUsage, {}, {}, {}};
    }
    if (options.verbose)
        err << "tavrix: firmware file " << sensorlink::echoedFileName(options.file) << ": " << check.bytes << " bytes in " << check.frames
            << " frames\n";
    // The text is moved into the result, so the firmware command works on the checked text without
    // reading the file again.
    return {kExitSuccess, {}, std::move(input), {}};
}

}  // namespace

CommandFileCheck checkCommandFile(const Options& options, std::ostream& err) {
    switch (options.command) {
        case Command::Backup: return {checkBackupTarget(options, err), {}, {}, {}};
        case Command::Restore: return checkRestoreSource(options, err);
        case Command::Firmware: return checkFirmwareImage(options, err);
        // Commands without a file get the default result: kExitSuccess and empty members.
        default: return {};
    }
}

}  // namespace tavrix
