#include "basekit/sql_connection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "basekit/registry_config.h"
#include "basekit/sql_syntax.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kHostRegistryKey = "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX";
// A server that does not answer fails the open after this many seconds
// instead of leaving the test station waiting for the system's timeout.
constexpr const char* kPostgresConnectOptions = "connect_timeout=10";

// Qt SQL knows connections by name, per process; each SQLConnection opens
// under a name of its own so that connections on different threads never
// share a handle.
std::string nextConnectionName() {
    static std::atomic<unsigned long> counter{0};
    return "tavrix-sql-" + std::to_string(counter.fetch_add(1) + 1);
}

std::string text(const QString& s) { return s.toStdString(); }

std::string driverText(const QSqlError& error) {
    std::string message = text(error.text()).empty() ? "unknown error" : text(error.text());
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message;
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

struct SQLRecordset::Rows {
    std::optional<QSqlQuery> query;
    std::string statement;  // as the caller wrote it, for messages
    std::weak_ptr<SQLConnection::State> connection;
    std::string lastError;
    bool onRow = false;

    void fail(const std::string& message);
};

struct SQLConnection::State {
    std::string server;
    std::string database;
    std::string connectionName;  // empty while closed
    QSqlDatabase handle;
    bool postgres = false;
    std::string lastError;
    std::vector<std::weak_ptr<SQLRecordset::Rows>> recordsets;

    void fail(const std::string& message) { lastError = message; }
    bool isOpen() const { return !connectionName.empty(); }
    bool openSqlite();
    bool openPostgres();
    void release();
};

void SQLRecordset::Rows::fail(const std::string& message) {
    lastError = message;
    if (auto owner = connection.lock()) owner->fail(message);
}

bool SQLConnection::State::openSqlite() {
    if (database.empty()) {
        fail("no SQLite database file named (the database name is empty)");
        return false;
    }
    // Qt's SQLite driver creates a missing file; a misspelt path would then
    // give an empty database and every lookup would find no row.
    std::error_code error;
    const fs::file_status status = fs::status(database, error);
    if (!fs::exists(status)) {
        fail("SQLite database file not found: " + database);
        return false;
    }
    if (!fs::is_regular_file(status)) {
        fail("SQLite database path is not a file: " + database);
        return false;
    }
    connectionName = nextConnectionName();
    handle = QSqlDatabase::addDatabase("QSQLITE", QString::fromStdString(connectionName));
    handle.setDatabaseName(QString::fromStdString(database));
    if (!handle.open()) {
        fail("cannot open SQLite database " + database + ": " + driverText(handle.lastError()));
        return false;
    }
    // SQLite reads the file only at the first statement: a file that is not
    // a database would otherwise open fine and fail every query.
    QSqlQuery probe(handle);
    if (!probe.exec("SELECT count(*) FROM sqlite_master")) {
        fail("not an SQLite database: " + database + ": " + driverText(probe.lastError()));
        return false;
    }
    return true;
}

bool SQLConnection::State::openPostgres() {
    if (!QSqlDatabase::isDriverAvailable("QPSQL")) {
        fail("cannot connect to the PostgreSQL server " + server + ": the Qt SQL driver QPSQL is not installed");
        return false;
    }
    const HostAndPort address = splitServerName(server);
    std::string user;
    std::string password;
    RegistryConfig registry;
    if (registry.setStorage(kHostRegistryKey, 0) == 1) {
        user = registry.getValue("SQLUser", "");
        password = registry.getValue("SQLPassword", "");
    }
    if (user.empty()) user = environmentValue("PGUSER");
    if (password.empty()) password = environmentValue("PGPASSWORD");
    int port = address.port;
    if (port < 0) {
        const std::string fromEnvironment = environmentValue("PGPORT");
        if (!fromEnvironment.empty()) port = splitServerName("x:" + fromEnvironment).port;
    }

    postgres = true;
    connectionName = nextConnectionName();
    handle = QSqlDatabase::addDatabase("QPSQL", QString::fromStdString(connectionName));
    handle.setHostName(QString::fromStdString(address.host));
    handle.setDatabaseName(QString::fromStdString(database));
    if (!user.empty()) handle.setUserName(QString::fromStdString(user));
    if (!password.empty()) handle.setPassword(QString::fromStdString(password));
    if (port > 0) handle.setPort(port);
    handle.setConnectOptions(kPostgresConnectOptions);
    if (!handle.open()) {
        fail("cannot connect to the PostgreSQL server on " + address.host +
             (port > 0 ? ":" + std::to_string(port) : std::string()) + ", database \"" + database +
             "\": " + driverText(handle.lastError()));
        return false;
    }
    return true;
}

void SQLConnection::State::release() {
    for (const auto& weak : recordsets) {
        if (auto rows = weak.lock()) {
            rows->query.reset();
            rows->onRow = false;
        }
    }
    recordsets.clear();
    if (connectionName.empty()) return;
    handle.close();
    handle = QSqlDatabase();
    QSqlDatabase::removeDatabase(QString::fromStdString(connectionName));
    connectionName.clear();
    postgres = false;
}

SQLConnection::SQLConnection() : state_(std::make_shared<State>()) {}

SQLConnection::~SQLConnection() { close(); }

void SQLConnection::setServer(const std::string& name) { state_->server = name; }

void SQLConnection::setDatabase(const std::string& name) { state_->database = name; }

int SQLConnection::open() {
    state_->release();
    const bool opened = state_->server.empty() ? state_->openSqlite() : state_->openPostgres();
    if (!opened) {
        // Keep the message: release() leaves lastError alone.
        state_->release();
        return 0;
    }
    return 1;
}

namespace {

bool bindAndRun(QSqlQuery& query, const std::string& statement, const std::vector<SQLParameter>& values) {
    if (values.empty()) return query.exec(QString::fromStdString(statement));
    if (!query.prepare(QString::fromStdString(statement))) return false;
    for (const SQLParameter& value : values) {
        if (const auto* textValue = std::get_if<std::string>(&value)) {
            query.addBindValue(QString::fromStdString(*textValue));
        } else {
            query.addBindValue(QVariant::fromValue(std::get<long long>(value)));
        }
    }
    return query.exec();
}

}  // namespace

std::unique_ptr<SQLRecordset> SQLConnection::openFromCommand(const std::string& sql) { return openFromCommand(sql, {}); }

std::unique_ptr<SQLRecordset> SQLConnection::openFromCommand(const std::string& sql,
                                                             const std::vector<SQLParameter>& values) {
    if (!state_->isOpen()) {
        state_->fail("the database is not open (statement: " + sql + ")");
        return nullptr;
    }
    const std::string statement = state_->postgres ? sqlsyntax::quoteBracketedIdentifiers(sql) : sql;
    QSqlQuery query(state_->handle);
    query.setForwardOnly(true);
    if (!bindAndRun(query, statement, values)) {
        state_->fail("statement failed: " + driverText(query.lastError()) + " (statement: " + sql + ")");
        return nullptr;
    }
    auto rows = std::make_shared<SQLRecordset::Rows>();
    rows->query.emplace(std::move(query));
    rows->statement = sql;
    rows->connection = state_;
    std::erase_if(state_->recordsets, [](const auto& weak) { return weak.expired(); });
    state_->recordsets.push_back(rows);
    return std::unique_ptr<SQLRecordset>(new SQLRecordset(std::move(rows)));
}

int SQLConnection::runUpdateCommand(const std::string& sql, long& count) { return runUpdateCommand(sql, {}, count); }

int SQLConnection::runUpdateCommand(const std::string& sql, const std::vector<SQLParameter>& values, long& count) {
    count = 0;
    if (!state_->isOpen()) {
        state_->fail("the database is not open (statement: " + sql + ")");
        return 0;
    }
    const std::string statement = state_->postgres ? sqlsyntax::quoteBracketedIdentifiers(sql) : sql;
    QSqlQuery query(state_->handle);
    if (!bindAndRun(query, statement, values)) {
        state_->fail("statement failed: " + driverText(query.lastError()) + " (statement: " + sql + ")");
        return 0;
    }
    count = std::max(0, query.numRowsAffected());
    return 1;
}

int SQLConnection::beginTransaction() {
    if (!state_->isOpen()) {
        state_->fail("the database is not open (beginning a transaction)");
        return 0;
    }
    if (state_->handle.transaction()) return 1;
    state_->fail("cannot begin a transaction: " + driverText(state_->handle.lastError()));
    return 0;
}

int SQLConnection::commitTransaction() {
    if (!state_->isOpen()) {
        state_->fail("the database is not open (committing a transaction)");
        return 0;
    }
    if (state_->handle.commit()) return 1;
    state_->fail("cannot commit the transaction: " + driverText(state_->handle.lastError()));
    return 0;
}

int SQLConnection::rollbackTransaction() {
    if (!state_->isOpen()) return 0;
    if (state_->handle.rollback()) return 1;
    state_->fail("cannot roll the transaction back: " + driverText(state_->handle.lastError()));
    return 0;
}

std::string SQLConnection::getErrorMessage() const { return state_->lastError; }

void SQLConnection::close() { state_->release(); }

SQLRecordset::SQLRecordset(std::shared_ptr<Rows> rows) : rows_(std::move(rows)) {}

SQLRecordset::~SQLRecordset() { close(); }

int SQLRecordset::readRow() {
    if (!rows_->query) {
        rows_->fail("no rows to read: the record set or its connection is closed (statement: " + rows_->statement + ")");
        return 0;
    }
    rows_->onRow = rows_->query->next();
    if (rows_->onRow) return 1;
    const QSqlError error = rows_->query->lastError();
    if (error.isValid()) {
        rows_->fail("reading a row failed: " + driverText(error) + " (statement: " + rows_->statement + ")");
    }
    return 0;
}

int SQLRecordset::getValue(const std::string& column, std::string& out, const std::string& defaultValue) {
    out = defaultValue;
    if (!rows_->query || !rows_->onRow) {
        rows_->fail("no current row to take column \"" + column + "\" from (statement: " + rows_->statement + ")");
        return 0;
    }
    // PostgreSQL names an unquoted column in lower case, whatever the
    // statement wrote; SQLite keeps the statement's spelling.
    const QString wanted = QString::fromStdString(column);
    const QSqlRecord record = rows_->query->record();
    for (int i = 0; i < record.count(); ++i) {
        if (record.fieldName(i).compare(wanted, Qt::CaseInsensitive) != 0) continue;
        if (!rows_->query->isNull(i)) out = text(rows_->query->value(i).toString());
        return 1;
    }
    rows_->fail("no column \"" + column + "\" in the result (statement: " + rows_->statement + ")");
    return 0;
}

std::string SQLRecordset::getErrorMessage() const { return rows_->lastError; }

void SQLRecordset::close() {
    rows_->query.reset();
    rows_->onRow = false;
}
