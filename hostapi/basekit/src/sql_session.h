#pragma once
// One open database handle: a Qt SQL connection with what the bounds and the
// interruption need of the engine below it. A session belongs to the thread
// that opened it; an SQLConnection uses one while it is open and leaves it to
// the thread's idle sessions when it closes.
#include <QSqlDatabase>
#include <QSqlError>

#include <memory>
#include <string>
#include <variant>

#include "basekit/sql_connection.h"
#include "sql_bounds.h"
#include "sql_interruption.h"

namespace sqlsession {

// Where a session connects: the connection's server and database names with
// the PostgreSQL host, port and credentials they lead to.
struct Address {
    std::string server;  // empty for SQLite
    std::string database;
    std::string host;
    int port = -1;  // none given
    std::string user;
    std::string password;

    bool postgres() const { return !server.empty(); }
    // Sessions with equal keys reach the same database as the same user.
    std::string reuseKey() const;
};

// The address that the server and database names lead to, with the
// credentials from the host's registry key or the environment.
Address resolveAddress(const std::string& server, const std::string& database, const std::string& registryKey);

struct Failure {
    SQLFailure kind = SQLFailure::Other;
    std::string message;
};

class Session : public sqlwait::WaitTarget {
public:
    // A new session, or why there is none; the message names the file, or
    // the server and the database.
    static std::variant<std::unique_ptr<Session>, Failure> open(const Address& address,
                                                                const sqlbounds::Bounds& bounds);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    QSqlDatabase& handle() { return handle_; }
    bool postgres() const { return postgres_; }

    // Whether an idle session may serve again as far as can be told without
    // waiting on the server (one that the server ended, an SQLite file
    // replaced on disk, cannot), with its bounds brought up to `bounds`.
    virtual bool reusable(const sqlbounds::Bounds& bounds) = 0;
    // Called at the start of each driver call, within its bracket.
    virtual void startingCall() {}
    // The kind of failure that the driver's error of the last call was.
    virtual SQLFailure classify(const QSqlError& error) = 0;
    // The connection to the server is gone: no further call can succeed.
    virtual bool broken() const { return false; }

protected:
    Session(bool postgres, const std::string& driver);
    // Once the engine's parts are ready: from here on the interruption may
    // reach the session.
    void registerForInterruption();
    // Unregisters from the interruption and closes the Qt connection; every
    // engine's destructor calls it first, while its own parts still live.
    void closeHandle();

    QSqlDatabase handle_;
    sqlbounds::Bounds bounds_;  // in force in the session

private:
    const bool postgres_;
    std::string connectionName_;
    bool registered_ = false;
};

// The engines.
std::variant<std::unique_ptr<Session>, Failure> openSqlite(const Address& address, const sqlbounds::Bounds& bounds);
std::variant<std::unique_ptr<Session>, Failure> openPostgres(const Address& address, const sqlbounds::Bounds& bounds);

// The driver's text of an error, without trailing line ends.
std::string errorText(const QSqlError& error);

// Runs one statement as one bracketed call, for an engine's own settings and
// checks; false with `error` on failure, and when interrupted (error empty).
bool runOwnStatement(Session& session, const QString& sql, QSqlError& error);

}  // namespace sqlsession
