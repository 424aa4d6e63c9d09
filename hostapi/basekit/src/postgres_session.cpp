// PostgreSQL sessions: the server bounds each statement and each lock wait
// (statement_timeout, lock_timeout, set for the session); the interruption
// asks the server to cancel the statement, and shuts the socket down where
// that did not end it in time. A connect is preceded by a probe that an
// interruption can end (postgres_server_probe.h).
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "postgres_server_probe.h"
#include "sql_session.h"

namespace sqlsession {
namespace {

using sqlwait::Clock;

constexpr int kDefaultPort = 5432;
// The client library counts a connect time-out below 2 s as 2 s.
constexpr long long kShortestConnectSeconds = 2;
// A server that stops answering during a statement is given up after its
// silence outlasts the statement bound by this many unanswered probes, one
// second apart.
constexpr int kKeepaliveProbes = 3;

constexpr const char* kLockNotAvailable = "55P03";  // lock_timeout
constexpr const char* kQueryCanceled = "57014";     // statement_timeout, or a cancel request

// The server's farewell before it closes the session (an administrator's
// command, a shutdown, a crash) arrives as the error of the next statement,
// before the client library has seen the end of the stream; so do the
// errors of the connection exception class.
bool endsTheSession(const QString& code) {
    return code == "57P01" || code == "57P02" || code == "57P03" || code.startsWith("08");
}

// The key that lets any thread ask the server to cancel the session's
// statement; usable after the session has closed.
struct CancelKey {
    explicit CancelKey(PGcancel* key) : key(key) {}
    ~CancelKey() { ::PQfreeCancel(key); }
    CancelKey(const CancelKey&) = delete;
    CancelKey& operator=(const CancelKey&) = delete;
    PGcancel* const key;
};

// Sends cancel requests from a thread of its own: each takes a connect to
// the server, which must not hold up the interrupting thread.
class Canceller {
public:
    static Canceller& instance() {
        // Never destroyed, like its thread, which may be waiting on a
        // server when the process ends.
        static Canceller* const canceller = new Canceller;
        return *canceller;
    }

    void post(std::shared_ptr<CancelKey> key) {
        const std::lock_guard lock(mutex_);
        if (!started_) {
            std::thread([this] { run(); }).detach();
            started_ = true;
        }
        pending_.push_back(std::move(key));
        posted_.notify_one();
    }

private:
    void run() {
        for (;;) {
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [this] { return !pending_.empty(); });
            const std::shared_ptr<CancelKey> key = std::move(pending_.front());
            pending_.pop_front();
            lock.unlock();
            char error[256];
            ::PQcancel(key->key, error, sizeof error);
        }
    }

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::shared_ptr<CancelKey>> pending_;
    bool started_ = false;
};

PGconn* postgresHandleOf(const QSqlDatabase& database) {
    const QVariant handle = database.driver()->handle();
    // The driver declares the type by its typedef; Qt may name it by the struct.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// The server's notices (a session ended while idle, a rollback with no
// transaction) would go to standard error; failures come with their calls.
void dropNotice(void*, const char*) {}

long long wholeSecondsUp(sqlbounds::Milliseconds bound) { return (bound.count() + 999) / 1000; }

// The client library's connect options, separated as the Qt driver wants.
std::string connectOptions(const sqlbounds::Bounds& bounds, const std::string& hostAddress) {
    const long long seconds = wholeSecondsUp(bounds.statement);
    std::string options = "connect_timeout=" + std::to_string(std::max(seconds, kShortestConnectSeconds)) +
                          ";keepalives=1;keepalives_idle=" + std::to_string(seconds) +
                          ";keepalives_interval=1;keepalives_count=" + std::to_string(kKeepaliveProbes) +
                          ";tcp_user_timeout=" + std::to_string(bounds.statement.count());
    if (!hostAddress.empty()) options += ";hostaddr=" + hostAddress;
    return options;
}

class PostgresSession final : public Session {
public:
    PostgresSession() : Session(true, "QPSQL") {}
    ~PostgresSession() override { closeHandle(); }

    std::optional<Failure> start(const Address& address, const sqlbounds::Bounds& bounds);

    bool reusable(const sqlbounds::Bounds& bounds) override {
        if (broken() || ::PQtransactionStatus(conn_) != PQTRANS_IDLE) return false;
        // A session that the server has ended (a restart, an administrator)
        // has the server's farewell or the end of the stream waiting.
        pollfd readable{socket_, POLLIN, 0};
        if (::poll(&readable, 1, 0) > 0 && (::PQconsumeInput(conn_) == 0 || broken())) return false;
        if (bounds == bounds_) return true;
        QSqlError error;
        if (!applyBounds(bounds, error)) return false;
        return true;
    }

    SQLFailure classify(const QSqlError& error) override {
        const bool interrupted = sqlwait::Interruption::instance().isSet();
        const QString code = error.nativeErrorCode();
        if (endsTheSession(code)) lost_ = true;
        if (broken()) return interrupted ? SQLFailure::Interrupted : SQLFailure::ConnectionLost;
        if (code == kLockNotAvailable) return SQLFailure::Locked;
        if (code == kQueryCanceled) return interrupted ? SQLFailure::Interrupted : SQLFailure::NoAnswer;
        return SQLFailure::Other;
    }

    bool broken() const override { return lost_ || conn_ == nullptr || ::PQstatus(conn_) == CONNECTION_BAD; }

    void askToEnd() override {
        if (cancel_) Canceller::instance().post(cancel_);
    }
    // The blocked read then fails at once; the session is lost with it.
    void forceEnd() override {
        if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
    }

private:
    bool applyBounds(const sqlbounds::Bounds& bounds, QSqlError& error) {
        const QString sql = QString("SELECT set_config('lock_timeout', '%1', false), set_config('statement_timeout', '%2', false)")
                                .arg(bounds.lock.count())
                                .arg(bounds.statement.count());
        if (!runOwnStatement(*this, sql, error)) return false;
        bounds_ = bounds;
        return true;
    }

    PGconn* conn_ = nullptr;
    bool lost_ = false;  // the server ended the session
    int socket_ = -1;
    std::shared_ptr<CancelKey> cancel_;
};

std::optional<Failure> PostgresSession::start(const Address& address, const sqlbounds::Bounds& bounds) {
    const int port = address.port > 0 ? address.port : kDefaultPort;
    const std::string where = "the PostgreSQL server on " + address.host +
                              (address.port > 0 ? ":" + std::to_string(address.port) : std::string()) +
                              ", database \"" + address.database + "\"";
    const auto failure = [&where](SQLFailure kind, const std::string& why) {
        return Failure{kind, "cannot connect to " + where + ": " + why};
    };
    const std::string noAnswer = "no answer within " + sqlbounds::secondsText(bounds.statement);
    sqlwait::Interruption& interruption = sqlwait::Interruption::instance();
    if (interruption.isSet()) return failure(SQLFailure::Interrupted, "interrupted");

    // A host name that is a folder names the server's local socket, where
    // a connect never waits on the network.
    std::string hostAddress;
    if (!address.host.empty() && address.host.front() != '/') {
        const pgprobe::Probe probe =
            pgprobe::probeServer(address.host, port, Clock::now() + bounds.statement, interruption.fd());
        switch (probe.outcome) {
            case pgprobe::Outcome::Answered: hostAddress = probe.address; break;
            case pgprobe::Outcome::NoAnswer: return failure(SQLFailure::NoAnswer, noAnswer);
            case pgprobe::Outcome::Interrupted: return failure(SQLFailure::Interrupted, "interrupted");
            case pgprobe::Outcome::Unreachable: break;
        }
    }

    handle_.setHostName(QString::fromStdString(address.host));
    handle_.setDatabaseName(QString::fromStdString(address.database));
    if (!address.user.empty()) handle_.setUserName(QString::fromStdString(address.user));
    if (!address.password.empty()) handle_.setPassword(QString::fromStdString(address.password));
    if (address.port > 0) handle_.setPort(address.port);
    handle_.setConnectOptions(QString::fromStdString(connectOptions(bounds, hostAddress)));
    if (!handle_.open()) {
        const std::string why = errorText(handle_.lastError());
        // The client library's own words for its connect time-out and for
        // the system's (tcp_user_timeout): a server that answered the probe
        // and then fell silent.
        if (why.find("timeout expired") != std::string::npos || why.find("timed out") != std::string::npos)
            return failure(SQLFailure::NoAnswer, noAnswer + " (" + why + ")");
        return failure(SQLFailure::Other, why);
    }
    conn_ = postgresHandleOf(handle_);
    if (conn_ == nullptr) return failure(SQLFailure::Other, "the driver gives no PostgreSQL handle");
    ::PQsetNoticeProcessor(conn_, &dropNotice, nullptr);
    socket_ = ::PQsocket(conn_);
    if (PGcancel* key = ::PQgetCancel(conn_)) cancel_ = std::make_shared<CancelKey>(key);
    registerForInterruption();

    QSqlError error;
    if (!applyBounds(bounds, error)) {
        const SQLFailure kind = error.isValid() ? classify(error) : SQLFailure::Interrupted;
        return failure(kind, kind == SQLFailure::Interrupted ? std::string("interrupted")
                                                             : "cannot set the session's time limits: " + errorText(error));
    }
    return std::nullopt;
}

}  // namespace

std::variant<std::unique_ptr<Session>, Failure> openPostgres(const Address& address, const sqlbounds::Bounds& bounds) {
    if (!QSqlDatabase::isDriverAvailable("QPSQL"))
        return Failure{SQLFailure::Other, "cannot connect to the PostgreSQL server " + address.server +
                                              ": the Qt SQL driver QPSQL is not installed"};
    auto session = std::make_unique<PostgresSession>();
    if (std::optional<Failure> failure = session->start(address, bounds)) return *failure;
    return std::unique_ptr<Session>(std::move(session));
}

}  // namespace sqlsession
