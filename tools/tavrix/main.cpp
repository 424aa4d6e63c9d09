// tavrix: reads, writes and inspects a Tavrix Analog sensor from the shell.
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "tool_runner.h"

// Everything after the program name goes to the parser, with TAVRIX_PORT as the default port when
// that variable is set.
int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::optional<std::string> defaultPort;
    if (const char* port = std::getenv("TAVRIX_PORT")) defaultPort = port;

    const tavrix::ParseResult parsed = tavrix::parseCommandLine(arguments, defaultPort);
    // A usage error ends the run with kExitUsage before runTool is called.
    if (const auto* error = std::get_if<tavrix::UsageError>(&parsed)) {
        std::cerr << "tavrix: " << error->message << "\n";
        return tavrix::kExitUsage;
    }
    try {
        // The last argument tells runTool whether standard error is a terminal.
        return tavrix::runTool(std::get<tavrix::Options>(parsed), std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
    } catch (const std::exception& e) {
        std::cerr << "tavrix: " << e.what() << "\n";
        return tavrix::kExitExchangeFailed;
    }
}
