// tavrix: reads, writes and inspects a Tavrix Analog sensor from the shell.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "line_atomic_buffer.h"
#include "tool_runner.h"

namespace {

// Output that did not reach its file is lost, and the run failed: what was
// written to standard output is flushed and checked at the end (a closed
// pipe has ended the program with SIGPIPE before), and a failure is said on
// standard error while that still works. The command's own failure code
// stays; a run that succeeded becomes 1.
int checkedEnd(int code) {
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int reason = errno;
    if (!flushed || std::ferror(stdout) || !std::cout) {
        std::cerr << "tavrix: cannot write to standard output"
                  << (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()) << "\n";
        if (code == tavrix::kExitSuccess) code = tavrix::kExitExchangeFailed;
    }
    std::cerr.flush();
    if ((std::ferror(stderr) || !std::cerr) && code == tavrix::kExitSuccess) code = tavrix::kExitExchangeFailed;
    return code;
}

int run(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::optional<std::string> defaultPort;
    if (const char* port = std::getenv("TAVRIX_PORT")) defaultPort = port;

    const tavrix::ParseResult parsed = tavrix::parseCommandLine(arguments, defaultPort);
    if (const auto* error = std::get_if<tavrix::UsageError>(&parsed)) {
        std::cerr << "tavrix: " << error->message << "\n";
        return tavrix::kExitUsage;
    }
    // The device's worker writes the -v log lines to standard error while
    // this thread writes its messages: each line goes out whole.
    int code = tavrix::kExitExchangeFailed;
    {
        tavrix::LineAtomicBuffer lines(std::cerr.rdbuf());
        std::ostream err(&lines);
        try {
            code = tavrix::runTool(std::get<tavrix::Options>(parsed), std::cout, err, ::isatty(STDERR_FILENO) == 1,
                                   [&lines] { return lines.refusedLines(); });
        } catch (const std::exception& e) {
            err << "tavrix: " << e.what() << "\n";
        }
        err.flush();
        if (!err || lines.refusedAny()) std::cerr.setstate(std::ios::badbit);
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) { return checkedEnd(run(argc, argv)); }
