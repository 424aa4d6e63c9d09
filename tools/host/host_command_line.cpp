/*
 * Parses the tavrix-host arguments, whose first element is the command word, into one HostCommand
 * alternative or a HostError. It checks `list` and help inline, hands `db` to parseDbArguments,
 * and walks `run` options one by one. Every refusal carries kExitBadMethod and a message naming
 * the offending word.
 */
#include "host_command_line.h"

#include <charconv>

namespace host {
namespace {

// Every argument error shares kExitBadMethod, the status the usage text gives as 2 for a bad
// method file or argument.
HostError badArgument(const std::string& text) { return HostError{kExitBadMethod, text}; }

}  // namespace

const char* hostUsage() {
    return "usage: tavrix-host list [BRICK]\n"
           "       tavrix-host run METHOD [--report FILE] [--specimens N] [--brick BRICK]\n"
           "       tavrix-host db init FILE [--schema SCHEMA] [--force]\n"
           "exit status: 0 passed, 1 ran but failed, 2 bad method file or argument, 3 brick or device not opened\n";
}

std::variant<HostCommand, HostError> parseHostArguments(const std::vector<std::string>& args) {
    // An empty vector means no command word was given at all.
    if (args.empty()) return badArgument("no command (list, run or db)");
    const std::string& command = args[0];
    // Help is recognised only as the first word; "--help" after `run` falls to the unknown-option
    // branch.
    if (command == "--help" || command == "-h" || command == "help") return HostCommand{HelpCommand{}};
    if (command == "list") {
        // Only the first surplus word is named; e.g. {"list","a","b","c"} reports 'b'.
        if (args.size() > 2) return badArgument("list takes one brick path at most, not '" + args[2] + "'");
        // An empty brickPath is passed on as is, for the caller to resolve.
        return HostCommand{ListCommand{args.size() == 2 ? args[1] : std::string()}};
    }
    if (command == "db") {
        // Everything after "db" goes to parseDbArguments, and its error is passed through
        // unchanged.
        auto parsed = parseDbArguments(std::vector<std::string>(args.begin() + 1, args.end()));
        if (auto* error = std::get_if<HostError>(&parsed)) return *error;
        return HostCommand{std::get<DbInitCommand>(parsed)};
    }
    if (command != "run") return badArgument("unknown command '" + command + "' (list, run or db)");

    RunOptions run;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The value check runs before the branches, so a trailing "--report" is refused instead of
        // reading past the end.
        const bool takesValue = arg == "--report" || arg == "--specimens" || arg == "--brick";
        if (takesValue && i + 1 >= args.size()) return badArgument(arg + " needs a value");
        if (arg == "--report") {
            // The next word is taken verbatim even if it starts with "--": "--report --brick"
            // makes the report path "--brick".
            run.reportPath = args[++i];
        } else if (arg == "--brick") {
            run.brickPath = args[++i];
        } else if (arg == "--specimens") {
            const std::string& value = args[++i];
            int n = 0;
            // The whole value must parse: "12x" stops at 'x' and is refused, as are "0", "-3" and
            // 10001.
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (error != std::errc() || end != value.data() + value.size() || n < 1 || n > kMaxSpecimens)
                return badArgument("--specimens: '" + value + "' is not a number from 1 to " +
                                   std::to_string(kMaxSpecimens));
            run.specimens = n;
        } else if (arg.starts_with("--")) {
            return badArgument("unknown option '" + arg + "'");
        } else if (run.methodPath.empty()) {
            run.methodPath = arg;
        } else {
            return badArgument("run takes one method file, not also '" + arg + "'");
        }
    }
    // An options-only `run` command such as "run --specimens 5" is refused here.
    if (run.methodPath.empty()) return badArgument("run needs a method file");
    return HostCommand{run};
}

}  // namespace host
