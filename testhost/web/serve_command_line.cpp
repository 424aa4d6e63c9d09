/*
 * Parses the serve command's arguments into a listen address and a token file path, and requires a
 * token file for any address that is not loopback. Addresses are checked with inet_pton, so only
 * literal IPv4, bracketed IPv6 and the name localhost pass.
 */
#include "serve_command_line.h"

#include <arpa/inet.h>

#include <charconv>

namespace host {
namespace {

HostError badArgument(const std::string& text) { return HostError{kExitBadMethod, text}; }

bool ipv4(const std::string& host, in_addr& out) { return ::inet_pton(AF_INET, host.c_str(), &out) == 1; }
bool ipv6(const std::string& host, in6_addr& out) { return ::inet_pton(AF_INET6, host.c_str(), &out) == 1; }

}  // namespace

bool ListenAddress::loopback() const {
    if (host == "localhost") return true;
    in_addr v4{};
    if (ipv4(host, v4)) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ipv6(host, v6) && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string ListenAddress::text() const {
    // Any colon marks an IPv6 literal, which needs brackets to keep the port apart: host "::1"
    // with port 8080 gives "[::1]:8080".
    const bool bracketed = host.find(':') != std::string::npos;
    return (bracketed ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::variant<ListenAddress, std::string> parseListenAddress(const std::string& text) {
    // The last colon splits off the port, so colons inside a bracketed IPv6 address stay in the
    // host: "[::1]:80" gives host "[::1]" and port "80". An unbracketed "::1:80" gives host "::1",
    // which the IPv4 check refuses.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return "'" + text + "' is not ADDRESS:PORT";
    std::string host = text.substr(0, colon);
    const std::string portText = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        in6_addr v6{};
        if (!ipv6(host, v6)) return "'" + host + "' in brackets is not an IPv6 address";
    } else {
        in_addr v4{};
        if (host != "localhost" && !ipv4(host, v4))
            return "'" + host + "' is not an IPv4 address, localhost or an IPv6 address in brackets";
    }
    int port = -1;
    // from_chars accepts a leading minus, so "-1" parses and is then refused by the range check;
    // "80x" leaves end short of the text and is refused.
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (portText.empty() || error != std::errc() || end != portText.data() + portText.size() || port < 0 ||
        port > 65535)
        return "port '" + portText + "' is not a number from 0 to 65535";
    return ListenAddress{host, port};
}

std::variant<ServeCommand, HostError> parseServeArguments(const std::vector<std::string>& args) {
    ServeCommand command;
    // An option given twice keeps its last value.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg != "--listen" && arg != "--token-file") {
            if (arg.starts_with("-")) return badArgument("unknown option '" + arg + "'");
            return badArgument("serve takes no argument '" + arg + "' (options: --listen, --token-file)");
        }
        if (i + 1 >= args.size()) return badArgument(arg + " needs a value");
        const std::string& value = args[++i];
        if (arg == "--token-file") {
            if (value.empty()) return badArgument("--token-file needs a file name");
            command.tokenFile = value;
            continue;
        }
        auto parsed = parseListenAddress(value);
        if (auto* why = std::get_if<std::string>(&parsed)) return badArgument("--listen: " + *why);
        command.listen = std::get<ListenAddress>(parsed);
    }
    if (!command.listen.loopback() && command.tokenFile.empty())
        return badArgument("listening on " + command.listen.text() +
                           " lets other machines in: give --token-file FILE, a secret that a browser must give once");
    return command;
}

}  // namespace host
