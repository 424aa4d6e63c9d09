#pragma once
// The HTTP server of `tavrix-host serve` (cpp-httplib, see docs/decisions.md):
// the page (page_files.h) and the API (web_api.h) over the production
// database, read-only (read_only_session.h). Requests are answered on the
// server's own threads, each with its own database session; no window and
// no run waits on it. With a secret, every request must carry it (the
// cookie, or a bearer header) or give it as ?token= to get the cookie.
// Anything but GET and HEAD, a target longer than the library's bound
// (414) and an unknown path are refused with a 4xx and a text saying why.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "production_database.h"
#include "serve_command_line.h"

namespace host {

class WebServer {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // secret: none, or what every request must carry. clock: "now" for the
    // line's view (tests fix it).
    WebServer(ProductionDatabase database, std::optional<std::string> secret, Clock clock = {});
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds the address; the port bound (the one asked, or a free one for
    // port 0), or why not.
    std::variant<int, std::string> bind(const ListenAddress& address);
    // Answers requests until stop(); call after bind, on a thread of its own.
    void run();
    // Any thread: run() returns soon after.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
