#pragma once
// tavrix-host serve [--listen ADDRESS:PORT] [--token-file FILE]
//   serves the read-only browser view of the production database that the
//   registry names. ADDRESS is an IPv4 address, "localhost" or an IPv6
//   address in brackets ([::1]:8080); PORT 0 takes any free port. Listening
//   on an address other than this machine's loopback needs --token-file:
//   the view shows the line's serial numbers and results to anyone who can
//   reach the port, so a browser must give the file's secret first.
#include <string>
#include <variant>
#include <vector>

#include "host_exit.h"

namespace host {

inline constexpr const char* kDefaultListenAddress = "127.0.0.1";
inline constexpr int kDefaultListenPort = 8080;

struct ListenAddress {
    std::string host = kDefaultListenAddress;  // without brackets
    int port = kDefaultListenPort;             // 0 to 65535; 0: any free port

    // Only this machine can reach it: 127.0.0.0/8, ::1 or localhost.
    bool loopback() const;
    // "127.0.0.1:8080", "[::1]:8080".
    std::string text() const;
};

struct ServeCommand {
    ListenAddress listen;
    std::string tokenFile;  // empty: none (loopback only)
};

// "ADDRESS:PORT", or what is wrong with it.
std::variant<ListenAddress, std::string> parseListenAddress(const std::string& text);

// The arguments after "serve", or kExitBadMethod naming what was wrong.
std::variant<ServeCommand, HostError> parseServeArguments(const std::vector<std::string>& args);

}  // namespace host
