// A database connection opened from an OLE DB connection string. The Provider
// picks the Qt driver (PostgreSQL → QPSQL, SQLite → QSQLITE, the SQL Server,
// Oracle and Jet providers → QODBC); the dialect the caller writes decides which
// key names the schema on PostgreSQL. Failures are raised as RaisedError and
// kept in Errors(), as ADO keeps them.
#pragma once

#include "platform/DbError.h"
#include "platform/SessionSocket.h"
#include "platform/StatementWatchdog.h"

#include <QList>
#include <QSqlQuery>
#include <QString>

#include <map>
#include <memory>

namespace limsbridge {

class DbConnectionString;
class RaisedError;

//! The SQL dialect the callers write: it decides which connection-string key
//! names the schema (Oracle: User ID, SQL Server: Initial Catalog).
enum class SqlDialect { Oracle = 1, SqlServer = 2, Access = 3 };

class DbConnection {
public:
    explicit DbConnection(SqlDialect dialect = SqlDialect::SqlServer);
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    //! ADO's cursor locations. Every recordset is read whole into memory, which is
    //! what a client-side cursor means, so the setting is kept but changes nothing.
    enum class CursorLocation { Server = 2, Client = 3 };
    CursorLocation cursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(CursorLocation location) { m_cursorLocation = location; }

    SqlDialect dialect() const { return m_dialect; }
    void setDialect(SqlDialect dialect) { m_dialect = dialect; }

    const QString& ConnectionString() const { return m_connectionString; }
    void setConnectionString(const QString& text) { m_connectionString = text; }

    //! Seconds to wait for the server at Open (default 15); a "Connect Timeout"
    //! in the connection string takes precedence.
    int ConnectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(int seconds) { m_connectionTimeout = seconds; }
    //! Seconds a statement may run (default 30, 0 = no limit); applied at once when open.
    //! The server cancels a statement that runs longer; a statement the server
    //! does not answer within the time-out and StatementGraceSeconds more (a
    //! connection that stopped answering) is given up on the client: it fails,
    //! and the connection is closed (State() 0) until it is opened again. A
    //! stop request gives a statement still waiting up the same way.
    int CommandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds);
    //! Seconds past the command time-out before the client gives up a statement,
    //! so that the server's own cancellation is seen first where it can come.
    static constexpr int StatementGraceSeconds = 5;

    //! The connection string's "Data Source", as it is shown in log lines.
    QString DataSource() const;
    //! Any key of the connection string (case-insensitive); empty when absent.
    QString Property(const QString& key) const;

    //! Opens with the current connection string; an open connection is closed first.
    //! Raises RaisedError (and fills Errors()) when the connection cannot be made,
    //! also when a stop request ends the attempt before the driver's time-out.
    void Open();
    //! Closes the connection; never raises. Closing a closed connection does nothing.
    void Close();
    bool isOpen() const { return m_open; }
    //! 0 closed, 1 open (ADO's adStateClosed / adStateOpen).
    int State() const { return m_open ? 1 : 0; }

    //! The errors of the last failed operation; cleared when an operation starts.
    const QList<DbError>& Errors() const { return m_errors; }
    //! The first error of the list, or the raised error when the list is empty:
    //! what "the connection's first error" means in failure lines.
    DbError firstErrorOr(const RaisedError& raised) const;

    //! Runs a statement and returns the rows it affected (-1 when the driver cannot tell).
    long Execute(const QString& sql);

    //! True when it is known without asking the server that the session is
    //! open, outside a transaction (or inside the one a DbTransaction keeps
    //! open, while nothing in it has failed), and the server has sent nothing since the
    //! last statement, through the session's socket: libpq's on PostgreSQL,
    //! the one an ODBC driver opened where it was found. False whenever that
    //! cannot be told (no socket, as with SQLite) or something has arrived (a
    //! notice, the farewell of a terminated session); the caller then asks the server.
    bool QuietSinceLastStatement() const;

    DbDriverKind driverKind() const { return m_driver; }
    //! The database system behind the connection: PostgreSql or Sqlite also
    //! when reached through an ODBC driver (which is asked once as the
    //! connection opens), Odbc for any other system behind one. Its literals,
    //! session set-up and procedure calls follow that system's rules.
    DbDriverKind serverKind() const { return m_server; }
    bool serverIsPostgreSql() const { return m_server == DbDriverKind::PostgreSql; }
    //! The statement that calls a procedure through ODBC with one marker per
    //! argument (and one for the return value): the {CALL …} escape, or the
    //! plain CALL where the server is PostgreSQL.
    QString odbcCallStatement(const QString& procedure, int arguments, bool returnsValue) const;

    //! Text as an SQL literal for this connection's database (DbValue::quoteText
    //! for its driver): right on PostgreSQL whatever standard_conforming_strings says.
    QString textLiteral(const QString& text) const;

    //! For the adapter's own classes: the Qt Sql connection name, unique per object.
    const QString& connectionName() const { return m_name; }
    //! For the adapter's own classes: a query on this connection that reads
    //! its rows once, forward, with doubles in low precision.
    QSqlQuery newQuery() const;
    //! For the adapter's own classes: the query of newQuery() with the
    //! statement prepared, made at its first use and kept while the connection
    //! stays open, so that a statement run again and again is prepared once.
    //! Raises the driver's error when it cannot be prepared.
    QSqlQuery& preparedQuery(const QString& statement);
    //! For the adapter's own classes: drops that query, after it failed.
    void forgetPreparedQuery(const QString& statement);
    //! For the adapter's own classes: raises ConnectionClosed unless open.
    void checkOpen();
    //! For the adapter's own classes: records the error as the only one in Errors() and raises it.
    [[noreturn]] void raise(const DbError& error);
    //! For the adapter's own classes: puts a statement about to run on query
    //! under the watchdog, with the command time-out and the grace as its limit
    //! (nothing is armed without a limit, or without a known socket).
    StatementWatch watchStatement(const QSqlQuery& query) const;
    //! For the adapter's own classes: ends the statement's watch; when the
    //! watchdog gave the connection up, marks it closed and raises that.
    void endStatement(StatementWatch& watch);
    //! For the adapter's own classes: raises the failure of a watched statement,
    //! as an unanswered one when the watchdog gave the connection up.
    [[noreturn]] void raiseStatementFailure(StatementWatch& watch, const QSqlError& error);
    //! The same for the failure of query, with the server's SQLSTATE where an
    //! ODBC driver keeps it apart from its text: a PostgreSQL server's error
    //! then reads as it does through the PostgreSQL provider.
    [[noreturn]] void raiseStatementFailure(StatementWatch& watch, const QSqlQuery& query);
    //! The error of a failed query, in that form.
    DbError statementError(const QSqlQuery& query) const;
    //! For the adapter's own classes: on PostgreSQL, switches
    //! standard_conforming_strings back on should the session have turned it
    //! off, before a statement with values the Qt driver writes as literals.
    void keepStandardStrings();
    void clearErrors() { m_errors.clear(); }
    //! A DbTransaction is open on this connection.
    bool inTransaction() const { return m_inTransaction; }
    //! For the adapter's own classes: DbTransaction tells when it starts and ends.
    void setInTransaction(bool open) { m_inTransaction = open; }
    //! For the adapter's own classes: expires when this object is destroyed.
    std::weak_ptr<void> lifeToken() const { return m_alive; }

private:
    void openPostgreSql(const DbConnectionString& settings);
    void openSqlite(const DbConnectionString& settings);
    void openOdbc(const DbConnectionString& settings, const QString& provider);
    void preparePostgreSqlSession(const QString& schema, const QString& source);
    void applyStatementTimeout();
    bool runSessionStatement(const QString& sql, QSqlError* error, bool* hasRow = nullptr);
    [[noreturn]] void raiseUnanswered(StatementWatch::Ending ending);
    void markClosed();
    DbError unansweredError(StatementWatch::Ending ending) const;
    [[noreturn]] void failOpen(const DbError& error);

    SqlDialect m_dialect;
    CursorLocation m_cursorLocation = CursorLocation::Client;
    QString m_connectionString;
    int m_connectionTimeout = 15;
    int m_commandTimeout = 30;
    QString m_name;
    DbDriverKind m_driver = DbDriverKind::None;
    DbDriverKind m_server = DbDriverKind::None;
    bool m_open = false;
    bool m_inTransaction = false;
    //! The socket the ODBC driver opened for this connection, where one was found.
    SessionSocket m_odbcSocket;
    QList<DbError> m_errors;
    //! Prepared statements by their text; they go before the Qt connection does.
    std::map<QString, QSqlQuery> m_prepared;
    //! The deadlines of this connection's statements, made with the first one.
    mutable std::unique_ptr<StatementWatchdog> m_watchdog;
    std::shared_ptr<int> m_alive;
};

} // namespace limsbridge
