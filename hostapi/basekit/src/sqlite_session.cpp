// SQLite sessions: a busy handler bounds each wait for a lock that another
// connection holds and ends it at the interruption; a progress handler
// bounds each call and ends it at the interruption too.
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "sql_session.h"

namespace sqlsession {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sqlwait::Clock;

// How many virtual-machine steps a statement runs between two looks at its
// deadline and at the interruption.
constexpr int kStepsBetweenChecks = 1000;
// The pauses between tries for a lock, growing as those of SQLite's own
// busy time-out do; the interruption cuts any of them short.
constexpr std::chrono::milliseconds kRetryPauses[] = {1ms, 2ms, 5ms, 10ms, 15ms, 20ms, 25ms, 25ms, 25ms, 50ms, 50ms, 100ms};

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

sqlite3* sqliteHandleOf(const QSqlDatabase& database) {
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// The primary result code that the driver's error carries.
int resultCodeOf(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

class SqliteSession final : public Session {
public:
    explicit SqliteSession(const std::string& path) : Session(false, "QSQLITE"), path_(path) {}
    ~SqliteSession() override { closeHandle(); }

    std::optional<Failure> start(const sqlbounds::Bounds& bounds);

    bool reusable(const sqlbounds::Bounds& bounds) override {
        bounds_ = bounds;
        // A file replaced by another (a fresh copy, a restored backup) must
        // not be read through the handle of the old one.
        const std::optional<FileIdentity> now = identityOf(path_);
        return now && *now == identity_;
    }

    void startingCall() override {
        statementDeadline_ = Clock::now() + bounds_.statement;
        ended_ = End::None;
    }

    SQLFailure classify(const QSqlError& error) override {
        if (ended_ == End::Interrupted) return SQLFailure::Interrupted;
        switch (resultCodeOf(error)) {
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                return sqlwait::Interruption::instance().isSet() ? SQLFailure::Interrupted : SQLFailure::Locked;
            case SQLITE_INTERRUPT:
                return ended_ == End::StatementBound ? SQLFailure::NoAnswer : SQLFailure::Interrupted;
            default:
                return SQLFailure::Other;
        }
    }

    void askToEnd() override { ::sqlite3_interrupt(db_); }
    // The busy handler and the progress handler see the interruption too.
    void forceEnd() override { ::sqlite3_interrupt(db_); }

private:
    static int onBusy(void* session, int tries);
    static int onProgress(void* session);

    const std::string path_;
    FileIdentity identity_;
    sqlite3* db_ = nullptr;
    // Written by the handlers, which run on the session's thread.
    enum class End { None, StatementBound, Interrupted };
    End ended_ = End::None;
    Clock::time_point statementDeadline_;
    Clock::time_point lockWaitStart_;
};

int SqliteSession::onBusy(void* session, int tries) {
    auto& self = *static_cast<SqliteSession*>(session);
    const Clock::time_point now = Clock::now();
    if (tries == 0) self.lockWaitStart_ = now;
    const Clock::time_point giveUp = std::min(self.lockWaitStart_ + self.bounds_.lock, self.statementDeadline_);
    if (now >= giveUp) return 0;
    const auto pause = kRetryPauses[std::min<std::size_t>(tries, std::size(kRetryPauses) - 1)];
    if (sqlwait::Interruption::instance().waitUntil(std::min(now + pause, giveUp))) {
        self.ended_ = End::Interrupted;
        return 0;
    }
    return 1;
}

int SqliteSession::onProgress(void* session) {
    auto& self = *static_cast<SqliteSession*>(session);
    if (sqlwait::Interruption::instance().isSet()) {
        self.ended_ = End::Interrupted;
        return 1;
    }
    if (Clock::now() < self.statementDeadline_) return 0;
    self.ended_ = End::StatementBound;
    return 1;
}

std::optional<Failure> SqliteSession::start(const sqlbounds::Bounds& bounds) {
    bounds_ = bounds;
    handle_.setDatabaseName(QString::fromStdString(path_));
    if (!handle_.open())
        return Failure{SQLFailure::Other, "cannot open SQLite database " + path_ + ": " + errorText(handle_.lastError())};
    db_ = sqliteHandleOf(handle_);
    if (db_ == nullptr) return Failure{SQLFailure::Other, "cannot open SQLite database " + path_ + ": the driver gives no SQLite handle"};
    if (const std::optional<FileIdentity> identity = identityOf(path_)) identity_ = *identity;
    // Replaces the driver's own busy time-out.
    ::sqlite3_busy_handler(db_, &SqliteSession::onBusy, this);
    ::sqlite3_progress_handler(db_, kStepsBetweenChecks, &SqliteSession::onProgress, this);
    registerForInterruption();

    // SQLite reads the file only at the first statement: a file that is not
    // a database, or one that another process holds locked, would otherwise
    // open fine and fail every query.
    QSqlError error;
    if (runOwnStatement(*this, "SELECT count(*) FROM sqlite_master", error)) return std::nullopt;
    const SQLFailure kind = error.isValid() ? classify(error) : SQLFailure::Interrupted;
    switch (kind) {
        case SQLFailure::Locked:
            return Failure{kind, "SQLite database " + path_ + " is locked by another process (waited " +
                                     sqlbounds::secondsText(bounds_.lock) + ")"};
        case SQLFailure::NoAnswer:
            return Failure{kind, "SQLite database " + path_ + ": no answer within " + sqlbounds::secondsText(bounds_.statement)};
        case SQLFailure::Interrupted:
            return Failure{kind, "cannot open SQLite database " + path_ + ": interrupted"};
        default:
            if (resultCodeOf(error) == SQLITE_NOTADB)
                return Failure{kind, "not an SQLite database: " + path_ + ": " + errorText(error)};
            return Failure{kind, "cannot read SQLite database " + path_ + ": " + errorText(error)};
    }
}

}  // namespace

std::variant<std::unique_ptr<Session>, Failure> openSqlite(const Address& address, const sqlbounds::Bounds& bounds) {
    const std::string& path = address.database;
    if (path.empty()) return Failure{SQLFailure::Other, "no SQLite database file named (the database name is empty)"};
    // Qt's SQLite driver creates a missing file; a misspelt path would then
    // give an empty database and every lookup would find no row.
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return Failure{SQLFailure::Other, "SQLite database file not found: " + path};
    if (!fs::is_regular_file(status)) return Failure{SQLFailure::Other, "SQLite database path is not a file: " + path};
    auto session = std::make_unique<SqliteSession>(path);
    if (std::optional<Failure> failure = session->start(bounds)) return *failure;
    return std::unique_ptr<Session>(std::move(session));
}

}  // namespace sqlsession
