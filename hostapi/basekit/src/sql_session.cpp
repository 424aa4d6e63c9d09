#include "sql_session.h"

#include <QSqlQuery>

#include <atomic>
#include <charconv>
#include <cstdlib>

#include "basekit/registry_config.h"

namespace sqlsession {
namespace {

// Qt SQL knows connections by name, per process; each session opens under a
// name of its own so that sessions on different threads never share a handle.
std::string nextConnectionName() {
    static std::atomic<unsigned long> counter{0};
    return "tavrix-sql-" + std::to_string(counter.fetch_add(1) + 1);
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

struct HostAndPort {
    std::string host;
    int port = -1;  // none given
};

// "host" or "host:port"; a part after the colon that is not a port number
// leaves the name whole, for the server to refuse.
HostAndPort splitServerName(const std::string& server) {
    const std::size_t colon = server.rfind(':');
    if (colon == std::string::npos || colon == 0) return {server, -1};
    int port = 0;
    const char* begin = server.data() + colon + 1;
    const char* end = server.data() + server.size();
    const auto [stop, error] = std::from_chars(begin, end, port);
    if (error != std::errc() || stop != end || port < 1 || port > 65535) return {server, -1};
    return {server.substr(0, colon), port};
}

}  // namespace

std::string Address::reuseKey() const {
    // The password belongs in the key: a session opened with the right one
    // must not serve a caller who gives a wrong one.
    return server + '\n' + database + '\n' + host + '\n' + std::to_string(port) + '\n' + user + '\n' + password;
}

Address resolveAddress(const std::string& server, const std::string& database, const std::string& registryKey) {
    Address address;
    address.server = server;
    address.database = database;
    if (server.empty()) return address;
    const HostAndPort hostAndPort = splitServerName(server);
    address.host = hostAndPort.host;
    RegistryConfig registry;
    if (registry.setStorage(registryKey, 0) == 1) {
        address.user = registry.getValue("SQLUser", "");
        address.password = registry.getValue("SQLPassword", "");
    }
    if (address.user.empty()) address.user = environmentValue("PGUSER");
    if (address.password.empty()) address.password = environmentValue("PGPASSWORD");
    address.port = hostAndPort.port;
    if (address.port < 0) {
        const std::string fromEnvironment = environmentValue("PGPORT");
        if (!fromEnvironment.empty()) address.port = splitServerName("x:" + fromEnvironment).port;
    }
    return address;
}

std::variant<std::unique_ptr<Session>, Failure> Session::open(const Address& address, const sqlbounds::Bounds& bounds) {
    return address.postgres() ? openPostgres(address, bounds) : openSqlite(address, bounds);
}

Session::Session(bool postgres, const std::string& driver)
    : postgres_(postgres), connectionName_(nextConnectionName()) {
    handle_ = QSqlDatabase::addDatabase(QString::fromStdString(driver), QString::fromStdString(connectionName_));
}

Session::~Session() { closeHandle(); }

void Session::registerForInterruption() {
    sqlwait::Interruption::instance().add(*this);
    registered_ = true;
}

void Session::closeHandle() {
    if (registered_) sqlwait::Interruption::instance().remove(*this);
    registered_ = false;
    if (connectionName_.empty()) return;
    handle_.close();
    handle_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(QString::fromStdString(connectionName_));
    connectionName_.clear();
}

std::string errorText(const QSqlError& error) {
    std::string message = error.text().toStdString();
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message.empty() ? "unknown error" : message;
}

bool runOwnStatement(Session& session, const QString& sql, QSqlError& error) {
    error = QSqlError();
    const sqlwait::Call call(session);
    if (!call.started()) return false;
    session.startingCall();
    QSqlQuery query(session.handle());
    if (query.exec(sql)) return true;
    error = query.lastError();
    return false;
}

}  // namespace sqlsession
