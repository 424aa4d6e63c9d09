/*
 * Checks, before a run, whether the communications log can go to its --log path, and saves the log
 * lines at the end. logFileProblem gathers the files the command itself reads or writes and
 * refuses a log path that is the same file as any of them, then asks writeTargetProblem whether
 * the path can take a file. saveCommunicationsLog joins the lines and hands the whole text to an
 * atomic write, turning its error number into a reason.
 */
#include "communications_log_file.h"

#include <cstring>

#include "platform/atomic_file.h"
#include "sensorlink/echoed_argument.h"
#include "write_target.h"

namespace tavrix {
namespace {

// The file the command reads or writes besides the log, and what it is.
struct CommandFile {
    const char* role;
    std::string path;
};

// Only backup, restore and firmware add a command file, and the demonstration file is added for
// any command run with --demo, so the list holds zero, one or two entries.
std::vector<CommandFile> commandFiles(const Options& options) {
    std::vector<CommandFile> files;
    switch (options.command) {
        case Command::Backup:
        case Command::Restore: files.push_back({"the backup file", options.file}); break;
        case Command::Firmware: files.push_back({"the firmware file", options.file}); break;
        default: break;
    }
    if (!options.demoFile.empty()) files.push_back({"the demonstration file", options.demoFile});
    return files;
}

}  // namespace

std::optional<std::string> logFileProblem(const Options& options) {
    const std::string& log = options.logFile;
    // The same-file check runs before the writability check, so a log path that names the backup
    // file is reported as a clash even though it is writable.
    for (const CommandFile& file : commandFiles(options))
        if (sameFile(log, file.path))
            return "--log " + sensorlink::echoedFileName(log) + " is the same file as " + file.role + " " + sensorlink::echoedFileName(file.path) +
                   ", which the log would replace; nothing was sent";
    if (const auto problem = writeTargetProblem(log, 0))
        return "cannot write the communications log to " + sensorlink::echoedFileName(log) + ": " + *problem + "; nothing was sent";
    return std::nullopt;
}

std::string saveCommunicationsLog(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    // A nonzero result is passed to strerror as an error number; an empty list of lines writes an
    // empty file.
    const int error = platform::writeFileAtomically(path, text);
    return error == 0 ? std::string() : std::strerror(error);
}

}  // namespace tavrix
