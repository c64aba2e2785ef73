// Opening connections from the program's connection strings: PostgreSQL in
// both dialects, SQLite, and every way an open or a statement can fail.
#include "platform/test_DbSupport.h"

#include "platform/DbCommand.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/DbTransaction.h"
#include "platform/PgSessionState.h"
#include "platform/StopRequest.h"
#include "support/CuttingRelay.h"
#include "support/ScopedChange.h"
#include "support/StopTiming.h"
#include "support/UnansweredListener.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QTcpServer>
#include <QThread>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <iostream>

using namespace limsbridge;
using namespace limsbridge::testing;

namespace {

// Runs sql as a recordset and returns the first field of the first row as text. The expectation
// flags any result that is not exactly one row. On an empty result it returns a null QString
// instead of reading a field, so the caller's comparison fails cleanly.
QString single(DbConnection& connection, const QString& sql) {
    DbRecordset recordset(sql, connection);
    EXPECT_EQ(recordset.RecordCount(), 1) << sql.toStdString();
    return recordset.Eof() ? QString() : recordset.Field(0).toString();
}

// A facility schema owned by its role, with a marker table to tell schemas apart.
void createSchema(const ScratchDatabase& database, const QString& schema, const QString& owner) {
    database.exec("CREATE SCHEMA " + schema + " AUTHORIZATION " + owner);
    database.exec("CREATE TABLE " + schema + ".marker (name varchar(20))");
    database.exec("INSERT INTO " + schema + ".marker VALUES ('" + schema + "')");
    // USAGE and SELECT go to PUBLIC, so any role that opens the scratch database can read the
    // marker, not only the schema's owner.
    database.exec("GRANT USAGE ON SCHEMA " + schema + " TO PUBLIC");
    database.exec("GRANT SELECT ON " + schema + ".marker TO PUBLIC");
}

// Listens on port 0 so the system picks a free loopback port, reads that port, then closes the
// server so nothing accepts there. A connect to the returned port is expected to be refused.
int closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

} // namespace

// Uses two schemas owned by the same role, so the marker table shows which of the two search_path
// picked.
TEST(DbConnection, PostgreSqlSqlServerDialectUsesInitialCatalogAsSchema) {
    LB_REQUIRE_PG();
    ScratchRole role("qordba");
    ScratchDatabase database;
    createSchema(database, "facil1", role.name());
    createSchema(database, "qorroot", role.name());
    // The scratch role is not a superuser and needs CONNECT before it can open the scratch
    // database.
    database.exec("GRANT CONNECT ON DATABASE " + database.name() + " TO " + role.name());

    DbConnection connection(SqlDialect::SqlServer);
    // The user ID is passed in upper case, yet the expectation at 74 is the lower-case role name,
    // so the connection is expected to fold it.
    connection.setConnectionString(pgConnectionString(database, SqlDialect::SqlServer, "FACIL1",
                                                      role.name().toUpper(), role.password()));
    connection.Open();
    // State reads 1 while open and 0 after Close, as checked at 80.
    EXPECT_EQ(connection.State(), 1);
    EXPECT_TRUE(connection.Errors().isEmpty());
    EXPECT_EQ(connection.DataSource(), database.dataSource());
    EXPECT_EQ(single(connection, "select current_user"), role.name());
    EXPECT_EQ(single(connection, "show search_path"), "facil1, pg_catalog");
    // The unquoted "Marker" resolves because PostgreSQL folds unquoted identifiers to lower case.
    // The result "facil1", not "qorroot", shows that the Initial Catalog "FACIL1" became the first
    // schema on search_path.
    EXPECT_EQ(single(connection, "select name from Marker"), "facil1");
    // No setCommandTimeout call is made here, so "30s" is the command time-out a fresh connection
    // applies by default.
    EXPECT_EQ(single(connection, "show statement_timeout"), "30s");
    EXPECT_EQ(single(connection, "select current_setting('application_name')"), "52907");
    connection.Close();
    EXPECT_EQ(connection.State(), 0);
}

TEST(DbConnection, PostgreSqlOracleDialectUsesUserIdAsSchema) {
    LB_REQUIRE_PG();
    ScratchRole role("fac");
    ScratchDatabase database;
    createSchema(database, role.name(), role.name());

    // No Initial Catalog is passed, so with the Oracle dialect the schema must come from the User
    // ID. Upper case folds to the role name, which is also the schema name created at 87.
    DbConnection connection(SqlDialect::Oracle);
    connection.setConnectionString(
        pgConnectionString(database, SqlDialect::Oracle, {}, role.name().toUpper(), role.password()));
    // Set before Open, the 12-second time-out reaches the session as statement_timeout "12s".
    connection.setCommandTimeout(12);
    connection.Open();
    EXPECT_EQ(single(connection, "select current_user"), role.name());
    EXPECT_EQ(single(connection, "show search_path"), role.name() + ", pg_catalog");
    EXPECT_EQ(single(connection, "select name from marker"), role.name());
    EXPECT_EQ(single(connection, "show statement_timeout"), "12s");
    // Changing the time-out on an open connection applies to the live session. Zero is shown by
    // PostgreSQL as "0", meaning no limit.
    connection.setCommandTimeout(0);
    EXPECT_EQ(single(connection, "show statement_timeout"), "0");
}

TEST(DbConnection, PostgreSqlDefaultsAndDriverOptionsFromCustomization) {
    LB_REQUIRE_PG();
    ScratchDatabase database;
    DbConnection connection;
    // Keys after the standard ones are customization. The server option work_mem travels inside
    // "options", while sslmode and Connect Timeout are taken as driver options without error.
    connection.setConnectionString(
        pgSuperuserConnectionString(database, "sslmode=disable;options=-c work_mem=2MB;Connect Timeout=3"));
    connection.Open();
    EXPECT_EQ(single(connection, "show work_mem"), "2MB");
    EXPECT_EQ(single(connection, "select current_database()"), database.name());
}

// The PostgreSQL driver would turn a ';' inside a value into a blank: such a
// value is refused before anything is sent, with the key it stands under.
TEST(DbConnection, PostgreSqlRefusesAValueHoldingASemicolonNamingItsKey) {
    // The port comes from closedPort. If a value with ';' got past the check, Open would fail with
    // a refused connection rather than InvalidArgument, so the expected number shows the refusal
    // happens before any connect attempt. The trailing ';' lets each row's customization follow as
    // further keys.
    const QString start = "Provider=PostgreSQL;Data Source=127.0.0.1:" + QString::number(closedPort()) +
                          "/oxmo;User ID=u;Password=x;";
    const struct {
        const char* name;
        QString customization;
        QString key;
    } rows[] = {
        {"application name", "Application Name=\"lims;bridge\"", "Application Name"},
        {"driver option", "sslmode=disable;target_session_attrs=\"any;\"", "target_session_attrs"},
        {"server options", "options='-c work_mem=2MB;'", "options"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DbConnection connection;
        connection.setConnectionString(start + row.customization);
        // raisedBy runs the lambda and hands back the error it raised, so the expectations can
        // inspect the number and the description.
        const RaisedError error = raisedBy([&] { connection.Open(); });
        EXPECT_EQ(error.number(), DbError::InvalidArgument);
        EXPECT_EQ(error.description(), "The value of '" + row.key +
                                           "' in the connection string holds ';', which the PostgreSQL "
                                           "driver cannot pass on unchanged");
        EXPECT_EQ(connection.State(), 0);
        // A refused open leaves no Qt connection registered under this connection's name.
        EXPECT_FALSE(QSqlDatabase::contains(connection.connectionName()));
    }
}

TEST(DbConnection, SqliteOpensFile) {
    ScratchSqliteFile file;
    // The Access dialect is paired with a SQLite file, and driverKind is still expected to report
    // Sqlite.
    DbConnection connection(SqlDialect::Access);
    connection.setConnectionString(file.connectionString());
    connection.Open();
    EXPECT_EQ(connection.State(), 1);
    EXPECT_EQ(connection.driverKind(), DbDriverKind::Sqlite);
    EXPECT_EQ(connection.DataSource(), file.path());
    // Nothing here creates created_by_test, so the scratch file must already hold it. Execute
    // returns the number of affected rows: two rows inserted gives 2.
    EXPECT_EQ(connection.Execute("insert into created_by_test values (1), (2)"), 2);
    // The table name is written in mixed case and still resolves to created_by_test.
    EXPECT_EQ(single(connection, "select count(*) from Created_By_Test"), "2");
}

// Two connections on the same file each register their own Qt connection under distinct names.
// Leaving the inner scope destroys them, and the first name must then be unregistered.
TEST(DbConnection, EachConnectionHasItsOwnQtConnectionRemovedAtTheEnd) {
    ScratchSqliteFile file;
    QString firstName;
    {
        DbConnection first;
        DbConnection second;
        first.setConnectionString(file.connectionString());
        second.setConnectionString(file.connectionString());
        first.Open();
        second.Open();
        firstName = first.connectionName();
        EXPECT_NE(first.connectionName(), second.connectionName());
        EXPECT_TRUE(QSqlDatabase::contains(firstName));
    }
    EXPECT_FALSE(QSqlDatabase::contains(firstName));
}

namespace {

// One row of the failing-open table. connectionString builds the text from the scratch database
// and role. number and descriptionPart are what the raised error must carry. needsServer gates the
// row on a reachable PostgreSQL.
struct FailingOpen {
    const char* name;
    std::function<QString(const ScratchDatabase&, const ScratchRole&)> connectionString;
    long number;
    const char* descriptionPart;
    bool needsServer;
};

std::vector<FailingOpen> failingOpens() {
    return {
        {"WrongPassword",
         [](const ScratchDatabase& db, const ScratchRole& role) {
             // Uses the right role with the wrong password, so the server rejects the login.
             return pgConnectionString(db, SqlDialect::Oracle, {}, role.name(), "not-the-password");
         },
         DbError::DriverFailure, "password authentication failed", true},
        {"ClosedPort",
         [](const ScratchDatabase&, const ScratchRole& role) {
             // Nothing listens on this port, so the driver reports the refused connection. No
             // server is needed.
             return "Provider=PostgreSQL;Data Source=127.0.0.1:" + QString::number(closedPort()) +
                    "/oxmo;User ID=" + role.name() + ";Password=x;";
         },
         DbError::DriverFailure, "Connection refused", false},
        {"BadPort",
         [](const ScratchDatabase&, const ScratchRole&) {
             // "abc" in the port position is expected to be refused as InvalidArgument before any
             // connect attempt.
             return QString("Provider=PostgreSQL;Data Source=127.0.0.1:abc/oxmo;User ID=u;Password=x;");
         },
         DbError::InvalidArgument, "no valid port number", false},
        {"UnknownProvider",
         [](const ScratchDatabase&, const ScratchRole&) {
             // A Provider name outside the known set yields ProviderNotFound, quoting the name.
             return QString("Provider=MSDASQL.9;Data Source=x;User ID=u;Password=p;");
         },
         DbError::ProviderNotFound, "'MSDASQL.9' is not a provider", false},
        {"NoProvider",
         [](const ScratchDatabase&, const ScratchRole&) { return QString("Data Source=x;User ID=u;"); },
         DbError::ProviderNotFound, "names no Provider", false},
        {"OracleWithoutOdbcDriver",
         [](const ScratchDatabase&, const ScratchRole&) {
             // This provider is expected to need a Driver={...} key. Without one, the description
             // is expected to hint at that key.
             return QString("Provider=OraOLEDB.Oracle;Data Source=orcl;User ID=u;Password=p;");
         },
         DbError::ProviderNotFound, "Driver={", false},
        {"MissingSchema",
         [](const ScratchDatabase& db, const ScratchRole&) {
             // Relies on the superuser string holding "Initial Catalog=public" and swaps in a
             // schema that does not exist. The description quotes the name in lower case.
             return pgSuperuserConnectionString(db).replace("Initial Catalog=public",
                                                            "Initial Catalog=NOSUCH");
         },
         // SQLSTATE 3F000 (invalid_schema_name) packed six bits per character.
         (('3' - '0') & 0x3F) | (long(('F' - '0') & 0x3F) << 6), "schema 'nosuch' does not exist", true},
        {"UnknownDriverOption",
         [](const ScratchDatabase& db, const ScratchRole&) {
             // An unknown key in the customization is handed to the driver, and the driver's own
             // complaint about it becomes the description.
             return pgSuperuserConnectionString(db, "bogus=1");
         },
         DbError::DriverFailure, "invalid connection option \"bogus\"", true},
        {"OdbcWrongPassword",
         [](const ScratchDatabase& db, const ScratchRole& role) {
             return psqlOdbcConnectionString(db, "public", role.name(), "not-the-password");
         },
         DbError::DriverFailure, "password authentication failed", true},
        {"OdbcMissingSchema",
         [](const ScratchDatabase& db, const ScratchRole&) {
             // Expects the same packed number through psqlODBC as through the Qt driver. '3'-'0'
             // is 3 and 'F'-'0' is 22; 22 shifted by 6 is 1408, and OR-ing in 3 gives 1411.
             return psqlOdbcConnectionString(db, "NOSUCH", db.server().user, db.server().password);
         },
         (('3' - '0') & 0x3F) | (long(('F' - '0') & 0x3F) << 6), "schema 'nosuch' does not exist", true},
        {"OdbcDriverNotInstalled",
         [](const ScratchDatabase&, const ScratchRole&) {
             // The Driver key names an ODBC driver that is not installed. The expected message
             // points the reader at odbcinst to list the installed drivers.
             return QString("Provider=SQLNCLI11;Data Source=sqlhost;Initial Catalog=QORROOT;User ID=QORDBA;"
                            "Password=p;Driver={No Such Driver 99}");
         },
         DbError::ProviderNotFound,
         "needs the ODBC driver 'No Such Driver 99', which is not installed: "
         "`odbcinst -q -d` lists the installed drivers",
         false},
        {"MissingSqliteFile",
         [](const ScratchDatabase&, const ScratchRole&) {
             // The folder does not exist. The open is expected to fail instead of creating the
             // file, with 14 compared as given.
             return QString("Provider=SQLite;Data Source=/nonexistent/folder/lims.db;");
         },
         14, "'/nonexistent/folder/lims.db': the file does not exist", false},
    };
}

class DbConnectionFailingOpen : public ::testing::TestWithParam<FailingOpen> {};

} // namespace

// Each row runs Open once and compares the raised error with the row. It then checks that Errors
// holds that same single error and that no Qt connection is left registered.
TEST_P(DbConnectionFailingOpen, RaisesNumberAndDescription) {
    const FailingOpen& row = GetParam();
    if (row.needsServer)
        LB_REQUIRE_PG();
    ScratchRole role("lbfail");
    ScratchDatabase database;
    DbConnection connection;
    connection.setConnectionString(row.connectionString(database, role));
    const RaisedError error = raisedBy([&] { connection.Open(); });
    EXPECT_EQ(error.number(), row.number);
    EXPECT_TRUE(error.description().contains(QString::fromUtf8(row.descriptionPart)))
        << error.description().toStdString();
    EXPECT_EQ(connection.State(), 0);
    // ASSERT stops the test before indexing Errors()[0] when the list is empty.
    ASSERT_EQ(connection.Errors().size(), 1);
    EXPECT_EQ(connection.Errors()[0].Number, row.number);
    EXPECT_EQ(connection.Errors()[0].Description, error.description());
    EXPECT_FALSE(QSqlDatabase::contains(connection.connectionName()));
}

// Each instantiated test is named after its row's name field.
INSTANTIATE_TEST_SUITE_P(Table, DbConnectionFailingOpen, ::testing::ValuesIn(failingOpens()),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// The scratch database through the PostgreSQL provider and through psqlODBC
// as the SQL Server provider: errors read the same and recover the same way.
enum class Route { QtDriver, Odbc };

// Both routes reach the same scratch database as the server's own user. The ODBC route names the
// schema "public" explicitly; the Qt driver route uses the superuser string.
class DbConnectionRoute : public ::testing::TestWithParam<Route> {
protected:
    QString connectionString(const ScratchDatabase& database) const {
        return GetParam() == Route::Odbc
                   ? psqlOdbcConnectionString(database, "public", database.server().user,
                                              database.server().password)
                   : pgSuperuserConnectionString(database);
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Routes, DbConnectionRoute, ::testing::Values(Route::QtDriver, Route::Odbc),
                         [](const auto& info) { return info.param == Route::Odbc ? "Odbc" : "QtDriver"; });

// On both routes the error number is derived from SQLSTATE 42P01 through numberFor with the
// PostgreSql kind. A failed statement leaves State at 1.
TEST_P(DbConnectionRoute, StatementErrorKeepsConnectionUsable) {
    LB_REQUIRE_PG();
    ScratchDatabase database;
    DbConnection connection;
    connection.setConnectionString(connectionString(database));
    connection.Open();
    const RaisedError error = raisedBy([&] { connection.Execute("select * from no_such_table"); });
    EXPECT_EQ(error.number(), DbError::numberFor(DbDriverKind::PostgreSql, "42P01"));
    EXPECT_EQ(error.description(), "relation \"no_such_table\" does not exist (SQLSTATE 42P01)");
    ASSERT_EQ(connection.Errors().size(), 1);
    EXPECT_EQ(connection.Errors()[0].SQLState, "42P01");
    EXPECT_EQ(connection.State(), 1);

    // Execute returns 0 for DDL and the affected row count otherwise. Three rows are inserted. The
    // update touches only x = 2 and x = 3, giving 2.
    EXPECT_EQ(connection.Execute("create table t (x integer)"), 0);
    EXPECT_EQ(connection.Execute("insert into t values (1), (2), (3)"), 3);
    // A successful statement empties the Errors list left by the failed one.
    EXPECT_TRUE(connection.Errors().isEmpty());
    EXPECT_EQ(connection.Execute("update t set x = x + 1 where x > 1"), 2);
}

// A 1-second time-out against a 3-second sleep lets the server cancel the statement with SQLSTATE
// 57014. The following "select 1" shows the session is still usable.
TEST_P(DbConnectionRoute, StatementTimeoutCancelsLongStatement) {
    LB_REQUIRE_PG();
    ScratchDatabase database;
    DbConnection connection;
    connection.setConnectionString(connectionString(database));
    connection.setCommandTimeout(1);
    connection.Open();
    const RaisedError error = raisedBy([&] { connection.Execute("select pg_sleep(3)"); });
    EXPECT_EQ(error.number(), DbError::numberFor(DbDriverKind::PostgreSql, "57014"));
    EXPECT_TRUE(error.description().contains("statement timeout")) << error.description().toStdString();
    EXPECT_NO_THROW(connection.Execute("select 1"));
}

TEST_P(DbConnectionRoute, ServerGoneGivesErrorThenReopenWorks) {
    LB_REQUIRE_PG();
    ScratchDatabase database;
    DbConnection connection;
    connection.setConnectionString(connectionString(database));
    connection.Open();
    const QString pid = single(connection, "select pg_backend_pid()");
    // Another session ends this connection's backend, so the connection only learns of it on its
    // next statement.
    database.exec("select pg_terminate_backend(" + pid + ")");

    const RaisedError error = raisedBy([&] { connection.Execute("select 1"); });
    EXPECT_NE(error.number(), 0);
    EXPECT_FALSE(error.description().isEmpty());
    EXPECT_EQ(connection.Errors().size(), 1);

    // Close and Open on the same object start a new session; the new backend pid must differ from
    // the old one.
    connection.Close();
    EXPECT_EQ(connection.State(), 0);
    connection.Open();
    EXPECT_NE(single(connection, "select pg_backend_pid()"), pid);
}

// Whether the session is known alive without a round trip: only where its
// socket is known, outside a transaction or inside the connection's own
// (which a failed statement spoils on PostgreSQL), and only while nothing has
// arrived from the server since the last statement.
TEST_P(DbConnectionRoute, QuietSinceLastStatementSeesWhatTheServerSent) {
    LB_REQUIRE_PG();
    ScratchDatabase database;
    DbConnection connection;
    // Never opened, there is no socket to watch, so the answer is false.
    EXPECT_FALSE(connection.QuietSinceLastStatement());
    connection.setConnectionString(connectionString(database));
    connection.Open();
    // LISTEN makes the session able to receive an unsolicited notification later, at 378.
    connection.Execute("LISTEN lb_test");
    EXPECT_TRUE(connection.QuietSinceLastStatement());

    {
        // Inside the connection's own transaction, a successful statement still counts as quiet.
        DbTransaction transaction(connection);
        connection.Execute("select 1");
        EXPECT_TRUE(connection.QuietSinceLastStatement());
        transaction.Commit();
    }
    EXPECT_TRUE(connection.QuietSinceLastStatement());
    // A failing statement inside the transaction makes the answer false. This is checked on the Qt
    // driver route only.
    if (GetParam() == Route::QtDriver) {
        DbTransaction transaction(connection);
        EXPECT_NE(raisedBy([&] { connection.Execute("select 1/0"); }).number(), 0);
        EXPECT_FALSE(connection.QuietSinceLastStatement());
    }
    // Once the transaction object is gone, the answer is true again.
    EXPECT_TRUE(connection.QuietSinceLastStatement());

    // A notification waits unread on the socket until the next statement.
    database.exec("NOTIFY lb_test");
    QElapsedTimer waited;
    waited.start();
    // The notification arrives asynchronously, so the loop polls every 10 ms. It stops as soon as
    // the answer turns false, or after 20 s.
    while (connection.QuietSinceLastStatement() && waited.elapsed() < 20000)
        QThread::msleep(10);
    EXPECT_FALSE(connection.QuietSinceLastStatement());
    // Running a statement takes in the pending data, so quiet is true again afterwards.
    connection.Execute("select 1");
    EXPECT_TRUE(connection.QuietSinceLastStatement());

    // A terminated session leaves its farewell and the end of the stream.
    const QString pid = single(connection, "select pg_backend_pid()");
    // The pid query is itself a statement, so quiet is true just before the backend is terminated.
    EXPECT_TRUE(connection.QuietSinceLastStatement());
    database.exec("select pg_terminate_backend(" + pid + ")");
    waited.restart();
    while (connection.QuietSinceLastStatement() && waited.elapsed() < 20000)
        QThread::msleep(10);
    EXPECT_FALSE(connection.QuietSinceLastStatement());
    connection.Close();
    // After Close there is no socket, so the answer is false again.
    EXPECT_FALSE(connection.QuietSinceLastStatement());
}

TEST(DbConnection, QuietSinceLastStatementIsFalseWhereTheDriverCannotTell) {
    ScratchSqliteFile file;
    // Covers both the native SQLite driver and SQLite through ODBC. Even straight after a
    // successful statement, the answer stays false.
    for (const QString& connectionString : {file.connectionString(), file.odbcConnectionString()}) {
        SCOPED_TRACE(connectionString.toStdString());
        DbConnection connection;
        connection.setConnectionString(connectionString);
        connection.Open();
        connection.Execute("create table if not exists t (id integer)");
        EXPECT_FALSE(connection.QuietSinceLastStatement());
    }
}

TEST(DbConnection, StatementOnClosedConnectionRaises) {
    DbConnection connection;
    const RaisedError error = raisedBy([&] { connection.Execute("select 1"); });
    // A connection that was never opened raises ConnectionClosed on Execute.
    EXPECT_EQ(error.number(), DbError::ConnectionClosed);
}

namespace {

// Reads an int socket option. The value stays -1 and the expectation fails when getsockopt does
// not return 0.
int socketOption(int socket, int level, int option) {
    int value = -1;
    socklen_t length = sizeof value;
    EXPECT_EQ(::getsockopt(socket, level, option, &value, &length), 0);
    return value;
}

// Fetches the registered Qt connection without opening it (false). It passes the driver's native
// handle to PgSessionSocket, and returns -1 when there is no driver.
int libpqSocket(const DbConnection& connection) {
    const QSqlDatabase db = QSqlDatabase::database(connection.connectionName(), false);
    return db.driver() ? PgSessionSocket(db.driver()->handle()) : -1;
}

} // namespace

// TCP notices a peer host that died within about a minute, idle or not; the
// customization can set other values.
TEST(DbConnection, PostgreSqlSocketKeepsAliveAndGivesUpUnacknowledgedData) {
    LB_REQUIRE_PG();
    ScratchDatabase database;
    struct Case {
        const char* name;
        const char* customization;
        int idle;
    };
    // With the defaults, idle 30 s plus 3 probes 10 s apart gives 60 s. TCP_USER_TIMEOUT of 60000
    // ms matches it, which is "about a minute". Only the idle time is overridden in the customized
    // case.
    const Case cases[] = {{"Defaults", "", 30}, {"Customized", "keepalives_idle=7", 7}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        DbConnection connection;
        connection.setConnectionString(pgSuperuserConnectionString(database, row.customization));
        connection.Open();
        const int socket = libpqSocket(connection);
        ASSERT_GE(socket, 0);
        EXPECT_EQ(socketOption(socket, SOL_SOCKET, SO_KEEPALIVE), 1);
        EXPECT_EQ(socketOption(socket, IPPROTO_TCP, TCP_KEEPIDLE), row.idle);
        EXPECT_EQ(socketOption(socket, IPPROTO_TCP, TCP_KEEPINTVL), 10);
        EXPECT_EQ(socketOption(socket, IPPROTO_TCP, TCP_KEEPCNT), 3);
        EXPECT_EQ(socketOption(socket, IPPROTO_TCP, TCP_USER_TIMEOUT), 60000);
    }
}

// Backslashes in literals are plain characters in every session the adapter
// opens, even where the database says otherwise and the customization passes
// server options of its own.
TEST(DbConnection, PostgreSqlSessionHasStandardConformingStrings) {
    LB_REQUIRE_PG();
    ScratchDatabase database;
    // New sessions on this database would start with standard_conforming_strings off unless the
    // connection overrides it.
    database.exec("ALTER DATABASE " + database.name() + " SET standard_conforming_strings = off");
    DbConnection plain;
    plain.setConnectionString(pgSuperuserConnectionString(database));
    plain.Open();
    EXPECT_EQ(single(plain, "show standard_conforming_strings"), "on");
    // The C++ literal yields 'a\b' in SQL. Length 3 shows the backslash kept as a plain character;
    // with escape processing, \b would be read as one character and the length would be 2.
    EXPECT_EQ(single(plain, "select length('a\\b')"), "3");

    DbConnection customized;
    customized.setConnectionString(
        pgSuperuserConnectionString(database, "options=-c standard_conforming_strings=off -c work_mem=3MB"));
    customized.Open();
    EXPECT_EQ(single(customized, "show standard_conforming_strings"), "on");
    EXPECT_EQ(single(customized, "show work_mem"), "3MB");
}

TEST(DbConnection, StatementsAreWatchedOnlyWithATimeOutAndASocket) {
    LB_REQUIRE_PG();
    ScratchDatabase database;
    ScratchSqliteFile file;
    struct Case {
        const char* name;
        QString connectionString;
        int commandTimeout;
        bool watched;
    };
    // Only PostgreSQL, through either route, with a non-zero time-out is expected to be watched.
    // SQLite is never watched, even with a time-out.
    const Case cases[] = {
        {"PostgreSql", pgSuperuserConnectionString(database), 30, true},
        {"PostgreSqlWithoutLimit", pgSuperuserConnectionString(database), 0, false},
        {"Sqlite", file.connectionString(), 30, false},
        {"PsqlOdbc",
         psqlOdbcConnectionString(database, "public", database.server().user, database.server().password), 30,
         true},
        {"PsqlOdbcWithoutLimit",
         psqlOdbcConnectionString(database, "public", database.server().user, database.server().password), 0,
         false},
        {"SqliteOdbc", file.odbcConnectionString(), 30, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        DbConnection connection;
        connection.setConnectionString(row.connectionString);
        connection.setCommandTimeout(row.commandTimeout);
        connection.Open();
        // The query is created but never executed, so the watch is taken on a statement that did
        // not run. finish is expected to return false for it.
        const QSqlQuery query = connection.newQuery();
        StatementWatch watch = connection.watchStatement(query);
        EXPECT_EQ(watch.armed(), row.watched);
        EXPECT_FALSE(watch.finish());
    }
}

namespace {

// A connection whose link stops answering mid-run, one statement per way the
// adapter sends one; each freezes the relay just before the statement.
struct FrozenStatement {
    const char* name;
    std::function<void(DbConnection&, CuttingRelay&)> run;
};

// Each entry freezes the relay only right before the statement under test. Any earlier steps, such
// as opening a recordset or appending a parameter, still pass through.
std::vector<FrozenStatement> frozenStatements() {
    return {
        {"Execute",
         [](DbConnection& connection, CuttingRelay& relay) {
             relay.freeze();
             connection.Execute("update sample set x = x + 1");
         }},
        {"Recordset",
         [](DbConnection& connection, CuttingRelay& relay) {
             relay.freeze();
             DbRecordset rows("select x from sample", connection);
         }},
        {"RecordsetSave",
         [](DbConnection& connection, CuttingRelay& relay) {
             // The optimistic recordset is read and edited before the freeze, so only the write
             // that Update sends meets the frozen link.
             DbRecordset rows("select x from sample where x = 1", connection, DbLockType::Optimistic);
             rows.setField("x", 5);
             relay.freeze();
             rows.Update();
         }},
        {"Command",
         [](DbConnection& connection, CuttingRelay& relay) {
             DbCommand command(connection, "bump");
             // The "bump" procedure created by the test takes one INOUT integer; it is passed here
             // with the value 1.
             command.Append("x", DbDataType::Integer, DbParameterDirection::InputOutput, 0, 1);
             relay.freeze();
             command.Execute();
         }},
    };
}

class DbConnectionFrozen : public ::testing::TestWithParam<std::tuple<FrozenStatement, Route>> {
protected:
    static const FrozenStatement& statement() { return std::get<0>(GetParam()); }
    //! The scratch database's connection string, through the relay.
    static QString throughRelay(const ScratchDatabase& database, const CuttingRelay& relay) {
        // The ODBC string keeps host and port in separate keys, so both are replaced with the
        // relay's loopback address and port. The Qt driver string carries them together in the
        // data source "host:port/db".
        const QString port = QString::number(relay.port());
        if (std::get<1>(GetParam()) == Route::Odbc)
            return psqlOdbcConnectionString(database, "public", database.server().user,
                                            database.server().password)
                .replace("Data Source=" + database.server().host, "Data Source=127.0.0.1")
                .replace("Port=" + QString::number(database.server().port), "Port=" + port);
        return pgSuperuserConnectionString(database).replace(database.dataSource(),
                                                             "127.0.0.1:" + port + "/" + database.name());
    }
};

} // namespace

// The server never sees the statement, so only the client can end the wait:
// within the command time-out and the grace, as a lost connection that reads
// closed; a connection opened afterwards works.
TEST_P(DbConnectionFrozen, StatementFailsWithinTheCommandTimeOutAndTheConnectionReadsClosed) {
    LB_REQUIRE_PG();
    ScratchDatabase database;
    database.exec("CREATE TABLE sample (x integer); INSERT INTO sample VALUES (1);"
                  "CREATE PROCEDURE bump(INOUT x integer) LANGUAGE plpgsql AS $$ BEGIN x := x + 1; END $$;");
    // The relay forwards to the test server until freeze is called.
    CuttingRelay relay(testServer().host, testServer().port);
    ASSERT_GT(relay.port(), 0);
    const QString throughRelay = DbConnectionFrozen::throughRelay(database, relay);
    constexpr int timeout = 1;

    DbConnection connection;
    connection.setConnectionString(throughRelay);
    connection.setCommandTimeout(timeout);
    connection.Open();
    // A first statement through the unfrozen relay shows the link works before it is cut.
    EXPECT_EQ(single(connection, "select count(*) from sample"), "1");

    QElapsedTimer timer;
    timer.start();
    const RaisedError error = raisedBy([&] { statement().run(connection, relay); });
    const qint64 noticed = timer.elapsed();
    std::cout << "[ MEASURED ] frozen connection noticed after " << noticed << " ms (command time-out "
              << timeout << " s)\n";
    // The lower bound shows the client waited at least the command time-out. The upper bound
    // allows the grace plus 3 s of slack.
    EXPECT_GE(noticed, timeout * 1000);
    EXPECT_LT(noticed, (timeout + DbConnection::StatementGraceSeconds + 3) * 1000);
    EXPECT_EQ(error.number(), DbError::DriverFailure);
    // With a time-out of 1 s, the description must state 1 plus StatementGraceSeconds as the wait,
    // and 1 s as the command time-out.
    const QString expected = QStringLiteral("did not answer within %1 seconds (command time-out %2 s")
                                 .arg(timeout + DbConnection::StatementGraceSeconds)
                                 .arg(timeout);
    EXPECT_TRUE(error.description().contains(expected)) << error.description().toStdString();
    ASSERT_EQ(connection.Errors().size(), 1);
    EXPECT_EQ(connection.Errors()[0].Description, error.description());

    // After the lost statement the connection reads closed, and quiet is false.
    EXPECT_EQ(connection.State(), 0);
    EXPECT_FALSE(connection.QuietSinceLastStatement());
    timer.restart();
    // The probe must raise ConnectionClosed in under a second, without waiting on the frozen link.
    EXPECT_EQ(raisedBy([&] { DbRecordset probe("select count(*) from sample", connection); }).number(),
              DbError::ConnectionClosed);
    EXPECT_LT(timer.elapsed(), 1000);

    // A new connection through the same relay works, and so does reopening the old object.
    DbConnection fresh;
    fresh.setConnectionString(throughRelay);
    fresh.setCommandTimeout(timeout);
    fresh.Open();
    EXPECT_EQ(single(fresh, "select count(*) from sample"), "1");
    connection.Open();
    EXPECT_EQ(single(connection, "select count(*) from sample"), "1");
}

// Four statement kinds times two routes give eight tests, named like "ExecuteOdbc" or
// "CommandQtDriver".
INSTANTIATE_TEST_SUITE_P(Table, DbConnectionFrozen,
                         ::testing::Combine(::testing::ValuesIn(frozenStatements()),
                                            ::testing::Values(Route::QtDriver, Route::Odbc)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Route::Odbc ? "Odbc" : "QtDriver");
                         });

// A connect to a host that never answers waits inside the driver up to the
// connect time-out; a stop request ends it within a second, through the
// PostgreSQL provider and through psqlODBC, and the failure says why.
TEST(DbConnection, AStopRequestEndsAConnectThatIsNeverAnswered) {
    UnansweredListener listener;
    ASSERT_NE(listener.port(), 0) << listener.failure().toStdString();
    // Clears the stop request when the test ends, so later tests do not start with it set.
    RestoreAtExit clear([] { ClearStopRequest(); });
    const QString port = QString::number(listener.port());
    const struct {
        const char* name;
        QString connectionString;
        QString description;
    } rows[] = {
        {"PostgreSQL provider",
         "Provider=PostgreSQL;Data Source=127.0.0.1:" + port +
             "/oxmo;User ID=u;Password=p;Connect Timeout=20",
         "Cannot connect to PostgreSQL at '127.0.0.1:" + port +
             "/oxmo' as 'u': the attempt was given up because the program is ending"},
        {"psqlODBC",
         "Provider=SQLNCLI11;Data Source=127.0.0.1;Initial Catalog=public;User ID=u;Password=p;"
         "Connect Timeout=20;Driver={PostgreSQL Unicode};Port=" +
             port,
         "Cannot connect through ODBC driver 'PostgreSQL Unicode' to '127.0.0.1': the attempt was given up "
         "because the program is ending"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DbConnection connection;
        connection.setConnectionString(row.connectionString);
        // A placeholder error, overwritten inside the lambda by whatever Open raises.
        RaisedError error(0, {});
        // connectWaiting tells MsFromStopToReturn when Open is blocked on the unanswered connect.
        // The measured delay must stay under 1000 ms, far below the 20 s Connect Timeout, so the
        // stop request rather than the time-out ended the attempt.
        const qint64 late = MsFromStopToReturn([&] { return listener.connectWaiting(); },
                                               [&] { error = raisedBy([&] { connection.Open(); }); });
        EXPECT_LT(late, 1000);
        EXPECT_EQ(error.number(), DbError::DriverFailure);
        EXPECT_EQ(error.description(), row.description);
        EXPECT_EQ(connection.State(), 0);
        // The given-up open leaves no Qt connection registered under this connection's name.
        EXPECT_FALSE(QSqlDatabase::contains(connection.connectionName()));
    }
}

// A statement whose server went silent waits up to the command time-out and
// its grace; a stop request ends the wait within a second, and the
// connection reads closed, as after a lost connection, so that whatever was
// not committed is written again by the next run.
TEST_P(DbConnectionFrozen, AStopRequestEndsTheWaitWithinASecond) {
    LB_REQUIRE_PG();
    RestoreAtExit clear([] { ClearStopRequest(); });
    ScratchDatabase database;
    database.exec("CREATE TABLE sample (x integer); INSERT INTO sample VALUES (1);"
                  "CREATE PROCEDURE bump(INOUT x integer) LANGUAGE plpgsql AS $$ BEGIN x := x + 1; END $$;");
    CuttingRelay relay(testServer().host, testServer().port);
    ASSERT_GT(relay.port(), 0);
    DbConnection connection;
    connection.setConnectionString(DbConnectionFrozen::throughRelay(database, relay));
    // With a 10-second time-out plus grace, only the stop request can end the wait within the
    // second that 697 allows.
    connection.setCommandTimeout(10);
    connection.Open();
    EXPECT_EQ(single(connection, "select count(*) from sample"), "1");

    // running is set inside the raising lambda just before the statement and serves as the
    // readiness check for the stop. It is atomic because the check can read it from another
    // thread.
    std::atomic<bool> running{false};
    RaisedError error(0, {});
    const qint64 late = MsFromStopToReturn([&] { return running.load(); },
                                           [&] {
                                               error = raisedBy([&] {
                                                   running = true;
                                                   statement().run(connection, relay);
                                               });
                                           });
    EXPECT_LT(late, 1000);
    EXPECT_EQ(error.number(), DbError::DriverFailure);
    EXPECT_EQ(error.description(),
              "The statement was given up because the program is ending: the connection is closed");
    EXPECT_EQ(connection.State(), 0);
}
