#pragma once
// The host's production database: a connection and the rows of one query.
//
// The engine follows the server name (registry value "SQLServer"):
//   - empty: SQLite; the database name is the path of an existing file
//     (a missing file is an error, never a fresh empty database);
//   - otherwise: PostgreSQL on that host ("host" or "host:port"); the
//     database name is the database's. User and password come from the
//     registry values "SQLUser" and "SQLPassword" of the host's key when they
//     are present, else from PGUSER and PGPASSWORD; the port, when the server
//     name gives none, from PGPORT.
// Statements are written once for both engines, with [bracketed] identifiers;
// for PostgreSQL the connection quotes them (sql_syntax.h).
//
// Every wait is bounded, by two values of the same registry key, in seconds
// (decimal text such as "5" or "0.5"; a value that is missing, not a
// positive number or above a day counts as its default):
//   - "SQLLockTimeout" (default 5): the longest wait for a row or a file that
//     another session holds; past it the statement fails as locked;
//   - "SQLStatementTimeout" (default 15): the longest a statement, or a
//     connect to a server, may take; past it the call fails as unanswered.
//     It is never shorter than the lock bound plus one second, so that a
//     statement that waits for a lock fails as locked.
// The values are read at every open(), so a change takes effect at the next.
//
// One connection per database and thread: close() keeps the database handle
// of the thread for the next open() of the same database with the same
// credentials, and open() takes it back instead of connecting again (a
// handle found broken is replaced, once). A transaction left open at close()
// is rolled back first. The handles of a thread are closed when the thread
// ends, or by closeIdleConnections().
//
// Results follow the host's convention: 1 for success, 0 for failure or end.
// Every failure leaves a text naming its cause in getErrorMessage() and its
// kind in lastFailure().
//
// Threads: a connection and its record sets belong to the thread that opens
// the connection; each thread has database handles of its own, so any number
// of connections may be used at once, one thread each. interruptAll() and
// resetInterruption() may be called from any thread.
#include <memory>
#include <string>
#include <variant>
#include <vector>

class SQLRecordset;

// A value bound to a "?" placeholder of a statement: text or a whole number.
// Values from outside (status texts, serial numbers) always go in this way,
// never pasted into the statement's text.
using SQLParameter = std::variant<std::string, long long>;

// What the last failure was, for a caller that acts on the kind.
enum class SQLFailure {
    None,            // no failure yet
    Locked,          // another session held the row or the file past the lock bound
    NoAnswer,        // the statement or the connect took longer than the statement bound
    Interrupted,     // interruptAll() ended the wait, or came before it
    ConnectionLost,  // the server's connection broke during the call
    Other,           // anything else: a bad statement, a missing file, a refused login
};

class SQLConnection {
public:
    SQLConnection();
    ~SQLConnection();  // closes
    SQLConnection(const SQLConnection&) = delete;
    SQLConnection& operator=(const SQLConnection&) = delete;

    void setServer(const std::string& name);
    void setDatabase(const std::string& name);

    // Opens the database named by server and database (closing one already
    // open). 1 on success, else 0.
    int open();

    // Runs a query on the open connection. The record set, positioned before
    // the first row, or none when the connection is not open or the
    // statement failed.
    std::unique_ptr<SQLRecordset> openFromCommand(const std::string& sql);

    // Runs a statement that changes rows; count receives the number of rows
    // changed (0 on failure). 1 on success, else 0.
    int runUpdateCommand(const std::string& sql, long& count);

    // The same with values bound, in order, to the statement's "?" placeholders.
    std::unique_ptr<SQLRecordset> openFromCommand(const std::string& sql, const std::vector<SQLParameter>& values);
    int runUpdateCommand(const std::string& sql, const std::vector<SQLParameter>& values, long& count);

    // A transaction on the open connection: every statement between begin
    // and commit takes effect together or not at all. 1 on success, else 0.
    int beginTransaction();
    int commitTransaction();
    int rollbackTransaction();

    // The cause of the last failure of this connection or of one of its
    // record sets; empty before any failure.
    std::string getErrorMessage() const;
    // The kind of that failure; None before any failure.
    SQLFailure lastFailure() const;

    // Ends the connection: its record sets read no further rows, and the
    // database handle is kept for the thread's next open() of the same
    // database. Harmless when not open.
    void close();

    // Ends every database wait in progress in the process, on any thread: a
    // connect, a statement, a wait for a lock. The call waiting fails with
    // SQLFailure::Interrupted, and so does every later open() or statement
    // until resetInterruption(). Takes at most a few hundred milliseconds;
    // never call it from a signal handler.
    static void interruptAll();
    // Lets database calls run again after interruptAll().
    static void resetInterruption();
    // True from interruptAll() until resetInterruption().
    static bool interrupted();

    // Closes the database handles that the calling thread keeps for reuse.
    static void closeIdleConnections();

    struct State;

private:
    std::shared_ptr<State> state_;
};

class SQLRecordset {
public:
    ~SQLRecordset();
    SQLRecordset(const SQLRecordset&) = delete;
    SQLRecordset& operator=(const SQLRecordset&) = delete;

    // Moves to the next row: 1 when there is one, 0 at the end, after close
    // or on failure (with the cause in getErrorMessage()).
    int readRow();

    // The current row's value of the column, found by the name the statement
    // used, without regard to letter case. A NULL value gives defaultValue.
    // 1 on success; 0 with out = defaultValue when there is no current row or
    // no such column (the cause in getErrorMessage()).
    int getValue(const std::string& column, std::string& out, const std::string& defaultValue);

    // The cause of this record set's last failure; also reported to its
    // connection while that lives.
    std::string getErrorMessage() const;

    // Releases the rows. Harmless when closed already.
    void close();

    struct Rows;

private:
    friend class SQLConnection;
    explicit SQLRecordset(std::shared_ptr<Rows> rows);
    std::shared_ptr<Rows> rows_;
};
