#pragma once
// The arguments of tavrix-host:
//   tavrix-host list [BRICK]
//   tavrix-host run METHOD [--report FILE] [--specimens N] [--serial SN] [--brick BRICK]
//   tavrix-host edit METHOD [--brick BRICK]
//   tavrix-host station METHOD [--reports FOLDER] [--brick BRICK]
//   tavrix-host db init FILE [--schema SCHEMA] [--force]
//   tavrix-host db upgrade | db flush
//   tavrix-host history SERIAL [--json]
//   tavrix-host yield [--since DATE] [--station NAME] [--method NAME] [--json]
//   tavrix-host serve [--listen ADDRESS:PORT] [--token-file FILE]
//   tavrix-host --help
//   tavrix-host --version
#include <string>
#include <variant>
#include <vector>

#include "db_command_line.h"
#include "host_exit.h"
#include "method_runner.h"
#include "run_history.h"
#include "serve_command_line.h"

namespace host {

struct ListCommand {
    std::string brickPath;  // empty: defaultBrickPath()
};
struct EditCommand {
    std::string methodPath;
    std::string brickPath;  // empty: defaultBrickPath()
};
struct StationCommand {
    std::string methodPath;
    std::string reportsFolder;  // empty: defaultReportsFolder()
    std::string brickPath;      // empty: defaultBrickPath()
};
struct HelpCommand {};
struct VersionCommand {};

using HostCommand = std::variant<ListCommand, RunOptions, EditCommand, StationCommand, HelpCommand, VersionCommand, DbCommand,
                                 HistoryCommand, YieldCommand, ServeCommand>;

// The command, or kExitBadMethod with what was wrong.
std::variant<HostCommand, HostError> parseHostArguments(const std::vector<std::string>& args);

// The usage text printed after an argument error.
const char* hostUsage();
// The text of --help: what the program does, the usage lines, its commands,
// options and exit statuses.
std::string hostHelp();
// The text of --version: "tavrix-host" and the suite's version.
std::string hostVersion();

// The most specimens one run takes.
constexpr int kMaxSpecimens = 10000;

}  // namespace host
