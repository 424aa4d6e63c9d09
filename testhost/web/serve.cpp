/*
 * Runs the serve command: reads the optional token secret, checks the registry's database
 * read-only, binds the server, prints the bound address, then answers on a second thread until an
 * interrupt. Each failure before serving prints one line to err and returns its exit status.
 */
#include "serve.h"

#include <ostream>
#include <thread>

#include "access_token.h"
#include "platform/interrupt_watch.h"
#include "read_only_session.h"
#include "web_server.h"

namespace host {
namespace {

// The database named and with its tables; empty, or the exit status after
// saying why not.
std::optional<int> checkDatabase(const ProductionDatabase& database, std::ostream& err) {
    // This connection lives only for the check; the server is built from the database description,
    // not from this connection.
    SQLConnection connection;
    if (auto error = openWithTables(connection, database, runRecordAndStateTables(), openReadOnly)) {
        err << "tavrix-host: " << error->message << "\n";
        return error->exitStatus;
    }
    return std::nullopt;
}

}  // namespace

int serve(const ServeCommand& command, std::ostream& out, std::ostream& err) {
    std::optional<std::string> secret;
    if (!command.tokenFile.empty()) {
        auto read = readTokenFile(command.tokenFile);
        // Index 1 holds the error text; index 0 holds the secret.
        if (read.index() == 1) {
            err << "tavrix-host: " << std::get<1>(read) << "\n";
            return kExitBadMethod;
        }
        secret = std::get<0>(read);
    }
    const ProductionDatabase database = productionDatabaseFromRegistry();
    // Checked before binding, so a bad database never opens the port.
    if (auto status = checkDatabase(database, err)) return *status;

    WebServer server(database, secret);
    auto bound = server.bind(command.listen);
    if (auto* why = std::get_if<std::string>(&bound)) {
        err << "tavrix-host: " << *why << "\n";
        return kExitNoDevice;
    }
    ListenAddress address = command.listen;
    // The port that bind reports replaces the requested one, so port 0 prints the port actually
    // taken.
    address.port = std::get<int>(bound);
    out << "serving " << database.description() << " (read-only) at http://" << address.text() << "/"
        << (secret ? " (open /?token=SECRET once)" : "") << "\n"
        << std::flush;

    platform::InterruptWatch watch;
    // The main thread waits for the interrupt while the server runs; stop comes before join
    // because join waits for run to return.
    std::thread answering([&server] { server.run(); });
    watch.waitForNext();
    server.stop();
    answering.join();
    watch.release();
    out << "stopped serving\n";
    return kExitPassed;
}

}  // namespace host
