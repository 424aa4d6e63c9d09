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
// Results follow the host's convention: 1 for success, 0 for failure or end.
// Every failure leaves a text naming its cause in getErrorMessage().
//
// Threads: a connection and its record sets belong to the thread that opens
// the connection; each connection has a database handle of its own, so any
// number of connections may be used at once, one thread each.
#include <memory>
#include <string>
#include <variant>
#include <vector>

class SQLRecordset;

// A value bound to a "?" placeholder of a statement: text or a whole number.
// Values from outside (status texts, serial numbers) always go in this way,
// never pasted into the statement's text.
using SQLParameter = std::variant<std::string, long long>;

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

    // Ends the connection. Record sets still alive read no further rows.
    // Harmless when not open.
    void close();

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
