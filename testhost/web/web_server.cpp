/*
 * Serves the page and the JSON API over HTTP with cpp-httplib. Every GET goes to Impl::answer,
 * which sets the common headers, checks the secret in admitted, and then sends /api/ paths to
 * answerApiRequest and other paths to the page files. Each API request opens its own read-only
 * session on the database and takes "now" from the injected clock or the system clock. Other
 * methods get a 405 text, and library errors and thrown exceptions become plain-text answers. The
 * owner calls bind, then run on a thread of its own, and stop from any thread; the destructor also
 * stops the server.
 */
#include "web_server.h"

#include <httplib.h>

#include <cerrno>
#include <cstring>

#include "access_token.h"
#include "page_files.h"
#include "read_only_session.h"
#include "web_api.h"

namespace host {
namespace {

// The page takes nothing from elsewhere, and no script but its own runs.
constexpr const char* kContentPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
    "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

// Writes every non-JSON answer: the 401, 403, 404 and 405 refusals and the error and exception
// handlers' texts, each with a newline appended.
void sendText(httplib::Response& response, int status, const std::string& text) {
    response.status = status;
    response.set_content(text + "\n", "text/plain; charset=utf-8");
}

}  // namespace

struct WebServer::Impl {
    ProductionDatabase database;
    std::optional<std::string> secret;
    Clock clock;
    httplib::Server server;

    // True when the request may go on; else the response says why not.
    bool admitted(const httplib::Request& request, httplib::Response& response) const {
        // With no secret every request is admitted, and a ?token= is not looked at here.
        if (!secret) return true;
        if (request.has_param("token")) {
            if (!tokenMatches(request.get_param_value("token"), *secret)) {
                sendText(response, 403, "the token given is not this server's secret");
                return false;
            }
            // A matching token sets a cookie holding the secret and answers with a 303 redirect to
            // the same path without its query, so the secret does not stay in the address;
            // /index.html is sent to /. The request itself is not answered, hence false.
            response.set_header("Set-Cookie",
                                std::string(kTokenCookie) + "=" + *secret + "; Path=/; HttpOnly; SameSite=Strict");
            response.set_redirect(request.path == "/index.html" ? "/" : request.path, 303);
            return false;
        }
        if (const auto cookie = tokenOfCookieHeader(request.get_header_value("Cookie"));
            cookie && tokenMatches(*cookie, *secret))
            return true;
        // The cookie is tried first, then an Authorization header; 7 is the length of "Bearer ".
        if (const std::string bearer = request.get_header_value("Authorization");
            bearer.starts_with("Bearer ") && tokenMatches(bearer.substr(7), *secret))
            return true;
        sendText(response, 401,
                 "this server wants its secret: open /?token=SECRET once (the secret is in the file given to "
                 "--token-file), or send the header Authorization: Bearer SECRET");
        return false;
    }

    void answer(const httplib::Request& request, httplib::Response& response) const {
        // These headers are set before admitted runs, so refusals and redirects carry them too.
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("Referrer-Policy", "no-referrer");
        if (!admitted(request, response)) return;
        if (request.path.starts_with("/api/")) {
            answerApiRequest(request, response);
            return;
        }
        if (const auto file = pageFile(request.path)) {
            response.set_header("Content-Security-Policy", kContentPolicy);
            response.set_content(std::string(file->body), std::string(file->contentType).c_str());
            return;
        }
        sendText(response, 404, "nothing here at " + request.path + "; the view is at /");
    }

    void answerApiRequest(const httplib::Request& request, httplib::Response& response) const {
        QueryParameters parameters;
        // A token parameter reaches this point only when there is no secret; it is dropped so that
        // answerApi sees only its own parameters.
        for (const auto& [name, value] : request.params)
            if (name != "token") parameters.emplace(name, value);
        response.set_header("Cache-Control", "no-store");
        ApiAnswer answer;
        // One connection per request, so requests answered on different server threads share no
        // session; a failure text from openReadOnly becomes a 503.
        SQLConnection connection;
        if (auto failure = openReadOnly(connection, database)) {
            answer = apiError(503, *failure);
        } else {
            // An injected clock fixes "now"; answerApi takes it as milliseconds since the epoch.
            const auto now = clock ? clock() : std::chrono::system_clock::now();
            answer = answerApi(connection, request.path, parameters,
                               std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
        }
        response.status = answer.status;
        response.set_content(answer.body, "application/json; charset=utf-8");
    }
};

WebServer::WebServer(ProductionDatabase database, std::optional<std::string> secret, Clock clock)
    : impl_(std::make_unique<Impl>()) {
    impl_->database = std::move(database);
    impl_->secret = std::move(secret);
    impl_->clock = std::move(clock);
    // The handlers hold the raw Impl pointer. They are stored inside impl->server, which Impl
    // owns, so they cannot outlive it.
    Impl* const impl = impl_.get();
    const auto answer = [impl](const httplib::Request& request, httplib::Response& response) {
        impl->answer(request, response);
    };
    // ".*" matches every path, so every GET reaches answer, which then picks the API, a page file
    // or a 404.
    impl->server.Get(".*", answer);
    // Nothing here changes: every other method is refused by name.
    const auto refuse = [](const httplib::Request& request, httplib::Response& response) {
        sendText(response, 405, "the view only reads: " + request.method + " is not answered, GET is");
    };
    impl->server.Post(".*", refuse);
    impl->server.Put(".*", refuse);
    impl->server.Patch(".*", refuse);
    impl->server.Delete(".*", refuse);
    impl->server.Options(".*", refuse);
    // Request bodies are bounded to 4096 bytes; a longer one gets 413, which the error handler
    // puts into words.
    impl->server.set_payload_max_length(4096);
    impl->server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
            std::string what = "unknown failure";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            sendText(response, 500, "the server failed on this request: " + what);
        });
    impl->server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        // An answer that already has a body, such as a sendText refusal or the API's JSON, is left
        // as it is; only the library's own bare errors get a text here.
        if (!response.body.empty()) return;
        const char* why = response.status == 414   ? "the address is too long"
                          : response.status == 413 ? "the request's body is too long"
                          : response.status == 400 ? "the request is not well-formed HTTP"
                                                   : "the request was refused";
        sendText(response, response.status, std::string(why) + " (" + request.method + ")");
    });
}

// stop() runs before Impl is destroyed, so a run() that is still going returns.
WebServer::~WebServer() { stop(); }

std::variant<int, std::string> WebServer::bind(const ListenAddress& address) {
    // errno is cleared so that the message reports only a failure from this bind.
    errno = 0;
    int port = address.port;
    // For port 0, bind_to_any_port returns the chosen port or a negative value, so > 0 means bound
    // and port then holds the chosen number, for example 51234. Otherwise the asked port is
    // returned.
    const bool bound = address.port == 0 ? (port = impl_->server.bind_to_any_port(address.host)) > 0
                                         : impl_->server.bind_to_port(address.host, address.port);
    if (bound) return port;
    return "cannot listen on " + address.text() + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
}

// Blocks, answering on the library's threads, until stop().
void WebServer::run() { impl_->server.listen_after_bind(); }

void WebServer::stop() { impl_->server.stop(); }

}  // namespace host
