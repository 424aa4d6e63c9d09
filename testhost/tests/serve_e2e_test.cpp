// The real `tavrix-host serve` refusing to start, each refusal with its exit
// status and a message that names what was wrong: no database named, one
// that cannot be opened, one without the station states (which `db
// upgrade` then adds), a weak or missing secret, an address taken.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host_e2e_support.h"
#include "record_database.h"

namespace {

using namespace hoste2e;

// The registry section header that each registry file below begins with. The values written under
// it name the database and, in one case, only the station.
constexpr const char* kKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX]\n";

// A socket listening on a free port of 127.0.0.1, closed with the object.
class TakenPort {
public:
    // Binds port 0 on loopback so the kernel picks a free port, and listens so the port stays in
    // use. getsockname then reads back the chosen port. A failing step only adds a test failure;
    // the constructor goes on and takes port_ from whatever the address holds.
    TakenPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot take a port";
        port_ = ntohs(address.sin_port);
    }
    // Closing the socket frees the port once the object leaves scope, which is after the last case
    // that needs it.
    ~TakenPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(ServeEndToEnd, RefusesToStartAndSaysWhy) {
    testsupport::TempDir folder;
    const recordtest::RecordDatabase full(recordtest::Engine::sqlite,
                                          sqltest::sampleSchemaText() + recordtest::runRecordsSchemaText(),
                                          folder.file("full.db"));
    // The run-record tables as they were before the stations published their state.
    std::string older = recordtest::runRecordsSchemaText();
    // Keeps the schema text before the station_states statement. This relies on that table being
    // created after the other run-record tables in the text.
    older = older.substr(0, older.find("CREATE TABLE IF NOT EXISTS station_states"));
    const recordtest::RecordDatabase withoutStates(recordtest::Engine::sqlite, sqltest::sampleSchemaText() + older,
                                                   folder.file("older.db"));
    // Registry files that point at each database; the host gets one through VELMOR_REGISTRY.
    const std::string fullRegistry = folder.write("full.ini", std::string(kKey) + "SQLDatabase=" + folder.file("full.db") + "\n");
    const std::string olderRegistry =
        folder.write("older.ini", std::string(kKey) + "SQLDatabase=" + folder.file("older.db") + "\n");
    // Kept alive through the whole loop so that the "address taken" case finds the port in use.
    const TakenPort taken;
    // Going by the cases, exit 2 is a bad configuration or argument, and 3 is a file that cannot
    // be opened or an address that cannot be bound.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string registry;
        int status;
        std::string message;
    } cases[] = {
        {"no database named", {}, folder.write("none.ini", std::string(kKey) + "StationName=A\n"), 2,
         "no production database is named (registry value SQLDatabase of"},
        {"a database file that is not there", {},
         folder.write("gone.ini", std::string(kKey) + "SQLDatabase=" + folder.file("gone.db") + "\n"), 3,
         "cannot open the SQLite file " + folder.file("gone.db")},
        {"no station states", {}, olderRegistry, 2,
         "the SQLite file " + folder.file("older.db") +
             " lacks the run-record tables (station_states); add them with `tavrix-host db upgrade`"},
        {"a weak secret", {"--token-file", folder.write("weak", "secret\n")}, fullRegistry, 2,
         "--token-file: the secret in " + folder.file("weak") + " has 6 characters; it needs at least 16"},
        {"a secret file that is not there", {"--token-file", folder.file("nothing")}, fullRegistry, 2,
         "--token-file: cannot read " + folder.file("nothing")},
        {"every address without a secret", {"--listen", "0.0.0.0:8080"}, fullRegistry, 2,
         "listening on 0.0.0.0:8080 lets other machines in: give --token-file FILE"},
        {"an address taken", {"--listen", "127.0.0.1:" + std::to_string(taken.port())}, fullRegistry, 3,
         "cannot listen on 127.0.0.1:" + std::to_string(taken.port())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"serve"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const e2e::RunResult r = tavrixHost(args, {{"VELMOR_REGISTRY", c.registry}});
        EXPECT_EQ(r.exitCode, c.status) << describe(r);
        // Only a part of each message is matched, after the "tavrix-host: " prefix that every
        // refusal carries.
        EXPECT_NE(r.err.find("tavrix-host: " + c.message), std::string::npos) << r.err;
        // No "serving" on stdout shows the server never started.
        EXPECT_EQ(r.out.find("serving"), std::string::npos) << r.out;
    }

    // db upgrade adds what serve missed.
    const e2e::RunResult upgraded = tavrixHost({"db", "upgrade"}, {{"VELMOR_REGISTRY", olderRegistry}});
    // The upgrade must create station_states in the older database; the table must then exist and
    // be empty.
    EXPECT_EQ(upgraded.exitCode, 0) << describe(upgraded);
    EXPECT_EQ(withoutStates.rows("SELECT count(*) AS n FROM station_states", {"n"}), recordtest::Rows{"0"});
}

}  // namespace
