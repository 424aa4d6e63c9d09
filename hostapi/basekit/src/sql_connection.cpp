#include "basekit/sql_connection.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

#include "basekit/sql_syntax.h"
#include "sql_bounds.h"
#include "sql_interruption.h"
#include "sql_session.h"
#include "sql_session_cache.h"

namespace {

constexpr const char* kHostRegistryKey = "\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmor Systems\\QTX";

std::string text(const QString& s) { return s.toStdString(); }

// Runs one driver call on the session, bracketed for the bounds and the
// interruption: None on success, else the kind of failure, with the
// driver's error in `error` where the driver gave one.
template <typename DriverCall>
SQLFailure runCall(sqlsession::Session& session, DriverCall&& call, QSqlError& error) {
    error = QSqlError();
    const sqlwait::Call bracket(session);
    if (!bracket.started()) return SQLFailure::Interrupted;
    session.startingCall();
    if (call(error)) return SQLFailure::None;
    return session.classify(error);
}

// BEGIN, COMMIT or ROLLBACK through the driver, with its error on failure.
bool driverCall(sqlsession::Session& session, bool (QSqlDatabase::*call)(), QSqlError& error) {
    if ((session.handle().*call)()) return true;
    error = session.handle().lastError();
    return false;
}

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

struct SQLRecordset::Rows {
    std::optional<QSqlQuery> query;
    std::string statement;  // as the caller wrote it, for messages
    std::weak_ptr<SQLConnection::State> connection;
    std::string lastError;
    bool onRow = false;

    void fail(SQLFailure kind, const std::string& message);
};

struct SQLConnection::State {
    std::string server;
    std::string database;
    // Of the last open():
    sqlsession::Address address;
    sqlbounds::Bounds bounds;
    std::unique_ptr<sqlsession::Session> session;  // none while closed
    bool inTransaction = false;
    std::string lastError;
    SQLFailure lastFailure = SQLFailure::None;
    std::vector<std::weak_ptr<SQLRecordset::Rows>> recordsets;

    void fail(SQLFailure kind, const std::string& message) {
        lastFailure = kind;
        lastError = message;
    }

    // The start of every message about a call on the open database.
    std::string label() const { return "database \"" + address.database + "\": "; }

    // Why a call failed, in the words of its kind.
    std::string reason(SQLFailure kind, const QSqlError& error) const {
        switch (kind) {
            case SQLFailure::Locked:
                return "locked by another station, waited " + sqlbounds::secondsText(bounds.lock);
            case SQLFailure::NoAnswer:
                return "no answer within " + sqlbounds::secondsText(bounds.statement);
            case SQLFailure::Interrupted:
                return "interrupted";
            case SQLFailure::ConnectionLost:
                return "connection lost: " + sqlsession::errorText(error);
            default:
                return sqlsession::errorText(error);
        }
    }

    // A session for the address: the thread's idle one when it is still
    // good, else a new one.
    bool connect() {
        if (sqlwait::Interruption::instance().isSet()) {
            fail(SQLFailure::Interrupted, "cannot open " + label() + "interrupted");
            return false;
        }
        const std::string key = address.reuseKey();
        if (std::unique_ptr<sqlsession::Session> idle = sqlsession::takeIdle(key)) {
            if (idle->reusable(bounds)) {
                session = std::move(idle);
                return true;
            }
        }
        auto opened = sqlsession::Session::open(address, bounds);
        if (const auto* failure = std::get_if<sqlsession::Failure>(&opened)) {
            fail(failure->kind, failure->message);
            return false;
        }
        session = std::get<std::unique_ptr<sqlsession::Session>>(std::move(opened));
        return true;
    }

    void releaseRecordsets() {
        for (const auto& weak : recordsets) {
            if (auto rows = weak.lock()) {
                rows->query.reset();
                rows->onRow = false;
            }
        }
        recordsets.clear();
    }

    // Ends the use of the session: it goes to the thread's idle sessions
    // unless it is broken or a transaction left open cannot be rolled back.
    void release() {
        releaseRecordsets();
        if (!session) return;
        if (inTransaction) {
            inTransaction = false;
            QSqlError error;
            const SQLFailure kind =
                runCall(*session, [this](QSqlError& e) { return driverCall(*session, &QSqlDatabase::rollback, e); }, error);
            if (kind != SQLFailure::None) session.reset();
        }
        if (session && !session->broken()) sqlsession::keepIdle(address.reuseKey(), std::move(session));
        session.reset();
    }

    // The session for the next call; one found broken is replaced, once. A
    // transaction does not survive that: the call then fails. Null, with
    // the failure recorded, when there is none.
    sqlsession::Session* usableSession(const std::string& what) {
        if (!session) {
            fail(SQLFailure::Other, "the database is not open (" + what + ")");
            return nullptr;
        }
        if (!session->broken()) return session.get();
        const bool transactionLost = std::exchange(inTransaction, false);
        releaseRecordsets();
        session.reset();
        if (!connect()) return nullptr;
        if (transactionLost) {
            fail(SQLFailure::ConnectionLost, label() + "connection lost during the transaction (" + what + ")");
            return nullptr;
        }
        return session.get();
    }

    // Runs a statement; the query when it succeeded. A query that failed
    // because the connection was lost is run again on a new one when
    // `again` allows.
    std::optional<QSqlQuery> execute(const std::string& sql, const std::vector<SQLParameter>& values, bool forwardOnly,
                                     bool again) {
        for (;;) {
            sqlsession::Session* current = usableSession("statement: " + sql);
            if (current == nullptr) return std::nullopt;
            const std::string statement = current->postgres() ? sqlsyntax::quoteBracketedIdentifiers(sql) : sql;
            QSqlError error;
            SQLFailure kind = SQLFailure::None;
            {
                QSqlQuery query(current->handle());
                query.setForwardOnly(forwardOnly);
                kind = runCall(
                    *current,
                    [&](QSqlError& e) {
                        if (bindAndRun(query, statement, values)) return true;
                        e = query.lastError();
                        return false;
                    },
                    error);
                if (kind == SQLFailure::None) return query;
            }
            if (kind == SQLFailure::ConnectionLost && again && !inTransaction) {
                again = false;
                continue;  // usableSession() replaces the broken session
            }
            fail(kind, label() + (kind == SQLFailure::Other ? "statement failed: " : "") + reason(kind, error) +
                           " (statement: " + sql + ")");
            return std::nullopt;
        }
    }

    // BEGIN, COMMIT or ROLLBACK through the driver.
    bool transactionCall(bool (QSqlDatabase::*call)(), const std::string& doing) {
        sqlsession::Session* current = usableSession(doing);
        if (current == nullptr) return false;
        QSqlError error;
        const SQLFailure kind = runCall(*current, [&](QSqlError& e) { return driverCall(*current, call, e); }, error);
        if (kind == SQLFailure::None) return true;
        fail(kind, label() + "cannot " + doing + ": " + reason(kind, error));
        return false;
    }
};

void SQLRecordset::Rows::fail(SQLFailure kind, const std::string& message) {
    lastError = message;
    if (auto owner = connection.lock()) owner->fail(kind, message);
}

SQLConnection::SQLConnection() : state_(std::make_shared<State>()) {}

SQLConnection::~SQLConnection() { close(); }

void SQLConnection::setServer(const std::string& name) { state_->server = name; }

void SQLConnection::setDatabase(const std::string& name) { state_->database = name; }

int SQLConnection::open() {
    state_->release();
    state_->bounds = sqlbounds::fromRegistry(kHostRegistryKey);
    state_->address = sqlsession::resolveAddress(state_->server, state_->database, kHostRegistryKey);
    return state_->connect() ? 1 : 0;
}

std::unique_ptr<SQLRecordset> SQLConnection::openFromCommand(const std::string& sql) { return openFromCommand(sql, {}); }

std::unique_ptr<SQLRecordset> SQLConnection::openFromCommand(const std::string& sql,
                                                             const std::vector<SQLParameter>& values) {
    // A query changes nothing: after a lost connection it may run again.
    std::optional<QSqlQuery> query = state_->execute(sql, values, true, true);
    if (!query) return nullptr;
    auto rows = std::make_shared<SQLRecordset::Rows>();
    rows->query.emplace(std::move(*query));
    rows->statement = sql;
    rows->connection = state_;
    std::erase_if(state_->recordsets, [](const auto& weak) { return weak.expired(); });
    state_->recordsets.push_back(rows);
    return std::unique_ptr<SQLRecordset>(new SQLRecordset(std::move(rows)));
}

int SQLConnection::runUpdateCommand(const std::string& sql, long& count) { return runUpdateCommand(sql, {}, count); }

int SQLConnection::runUpdateCommand(const std::string& sql, const std::vector<SQLParameter>& values, long& count) {
    count = 0;
    // A change whose connection broke may have taken effect: never run twice.
    std::optional<QSqlQuery> query = state_->execute(sql, values, false, false);
    if (!query) return 0;
    count = std::max(0, query->numRowsAffected());
    return 1;
}

int SQLConnection::beginTransaction() {
    sqlsession::Session* current = state_->usableSession("begin a transaction");
    if (current == nullptr) return 0;
    if (current->postgres()) {
        if (!state_->transactionCall(&QSqlDatabase::transaction, "begin a transaction")) return 0;
    } else {
        // SQLite takes the file's write lock at the start, waiting within the
        // lock bound: a transaction that read first and then wrote would get
        // "locked" at once, without waiting, whenever another station writes.
        if (!state_->execute("BEGIN IMMEDIATE", {}, false, false)) return 0;
    }
    state_->inTransaction = true;
    return 1;
}

int SQLConnection::commitTransaction() {
    if (!state_->transactionCall(&QSqlDatabase::commit, "commit the transaction")) return 0;
    state_->inTransaction = false;
    return 1;
}

int SQLConnection::rollbackTransaction() {
    if (!state_->session) return 0;
    if (!state_->transactionCall(&QSqlDatabase::rollback, "roll the transaction back")) return 0;
    state_->inTransaction = false;
    return 1;
}

std::string SQLConnection::getErrorMessage() const { return state_->lastError; }

SQLFailure SQLConnection::lastFailure() const { return state_->lastFailure; }

void SQLConnection::close() { state_->release(); }

void SQLConnection::interruptAll() { sqlwait::Interruption::instance().interruptAll(); }

void SQLConnection::resetInterruption() { sqlwait::Interruption::instance().reset(); }

bool SQLConnection::interrupted() { return sqlwait::Interruption::instance().isSet(); }

void SQLConnection::closeIdleConnections() { sqlsession::closeIdle(); }

SQLRecordset::SQLRecordset(std::shared_ptr<Rows> rows) : rows_(std::move(rows)) {}

SQLRecordset::~SQLRecordset() { close(); }

int SQLRecordset::readRow() {
    const auto owner = rows_->connection.lock();
    if (!rows_->query || !owner || !owner->session) {
        rows_->fail(SQLFailure::Other,
                    "no rows to read: the record set or its connection is closed (statement: " + rows_->statement + ")");
        return 0;
    }
    QSqlQuery& query = *rows_->query;
    QSqlError error;
    bool onRow = false;
    const SQLFailure kind = runCall(
        *owner->session,
        [&](QSqlError& e) {
            onRow = query.next();
            if (!onRow) e = query.lastError();
            return onRow || !e.isValid();
        },
        error);
    rows_->onRow = onRow;
    if (kind == SQLFailure::None) return onRow ? 1 : 0;
    rows_->fail(kind, owner->label() + "reading a row failed: " + owner->reason(kind, error) + " (statement: " +
                          rows_->statement + ")");
    return 0;
}

int SQLRecordset::getValue(const std::string& column, std::string& out, const std::string& defaultValue) {
    out = defaultValue;
    if (!rows_->query || !rows_->onRow) {
        rows_->fail(SQLFailure::Other,
                    "no current row to take column \"" + column + "\" from (statement: " + rows_->statement + ")");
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
    rows_->fail(SQLFailure::Other, "no column \"" + column + "\" in the result (statement: " + rows_->statement + ")");
    return 0;
}

std::string SQLRecordset::getErrorMessage() const { return rows_->lastError; }

void SQLRecordset::close() {
    rows_->query.reset();
    rows_->onRow = false;
}
