/*
 * Checks the file a command names before the sensor is touched: backup needs a writable target,
 * restore a usable backup and firmware a usable image. Each refusal prints the file and the reason
 * on err and returns kExitUsage.
 */
#include "file_checks.h"

#include "backup_file.h"
#include "firmware_file.h"

namespace tavrix {
namespace {

ExitCode checkBackupTarget(const Options& options, std::ostream& err) {
    if (const auto problem = backupPathProblem(options.file)) {
        err << "tavrix: cannot write backup file " << options.file << ": " << *problem << "\n";
        return kExitUsage;
    }
    return kExitSuccess;
}

// Unreadable and not-a-backup are told apart in the message, and both count as bad input.
ExitCode checkRestoreSource(const Options& options, std::ostream& err) {
    const BackupFileCheck check = checkBackupFile(options.file);
    switch (check.result) {
        case BackupFileCheck::Usable: return kExitSuccess;
        case BackupFileCheck::Unreadable:
            err << "tavrix: cannot read backup file " << options.file << ": " << check.reason << "\n";
            return kExitUsage;
        case BackupFileCheck::NotABackup:
            err << "tavrix: " << options.file << " is not a backup file: " << check.reason << "\n";
            return kExitUsage;
    }
    // Reached only for a result outside the three named values.
    return kExitUsage;
}

ExitCode checkFirmwareImage(const Options& options, std::ostream& err) {
    const FirmwareFileCheck check = checkFirmwareFile(options.file);
    if (!check.usable) {
        err << "tavrix: " << options.file << " is not a usable firmware file: " << check.reason
            << "; nothing was sent\n";
        return kExitUsage;
    }
    // The image is what comes before such a character, as the format has it;
    // a character there may also mean a damaged file, so it is pointed out.
    if (!check.stoppedAt.empty())
        err << "tavrix: note: reading " << options.file << " stopped at " << check.stoppedAt << "; the image is the "
            << check.bytes << " bytes before it\n";
    // With verbose, the image's size and frame count go to err, after any note.
    if (options.verbose)
        err << "tavrix: firmware file " << options.file << ": " << check.bytes << " bytes in " << check.frames
            << " frames\n";
    return kExitSuccess;
}

}  // namespace

ExitCode checkCommandFile(const Options& options, std::ostream& err) {
    switch (options.command) {
        case Command::Backup: return checkBackupTarget(options, err);
        case Command::Restore: return checkRestoreSource(options, err);
        case Command::Firmware: return checkFirmwareImage(options, err);
        // Commands other than these three have no file to check.
        default: return kExitSuccess;
    }
}

}  // namespace tavrix
