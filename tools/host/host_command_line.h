#pragma once
// The arguments of tavrix-host:
//   tavrix-host list [BRICK]
//   tavrix-host run METHOD [--report FILE] [--specimens N] [--brick BRICK]
//   tavrix-host db init FILE [--schema SCHEMA] [--force]
//   tavrix-host --help
#include <string>
#include <variant>
#include <vector>

#include "db_init.h"
#include "host_exit.h"
#include "method_runner.h"

namespace host {

struct ListCommand {
    std::string brickPath;  // empty: defaultBrickPath()
};
struct HelpCommand {};

using HostCommand = std::variant<ListCommand, RunOptions, HelpCommand, DbInitCommand>;

// The command, or kExitBadMethod with what was wrong.
std::variant<HostCommand, HostError> parseHostArguments(const std::vector<std::string>& args);

// The usage text printed for --help and after an argument error.
const char* hostUsage();

// The most specimens one run takes.
constexpr int kMaxSpecimens = 10000;

}  // namespace host
