#include "platform/DbConnection.h"

#include "platform/ConnectAttemptWatch.h"
#include "platform/DbConnectionString.h"
#include "platform/DbValue.h"
#include "platform/OdbcDriverInfo.h"
#include "platform/PgSessionState.h"
#include "platform/RaisedError.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QStringList>

#include <atomic>
#include <chrono>

namespace limsbridge {

namespace {

constexpr int defaultPostgreSqlPort = 5432;
const char* const defaultPostgreSqlDatabase = "oxmo";
const char* const defaultSqlServerOdbcDriver = "ODBC Driver 18 for SQL Server";
const char* const jetOdbcDriver = "MDBTools";

QString nextConnectionName() {
    static std::atomic<quint64> counter{0};
    return QStringLiteral("limsbridge.db.%1").arg(++counter);
}

bool isSqlServerProvider(const QString& provider) {
    return provider == "sqlncli11" || provider == "sqlncli" || provider == "msoledbsql" ||
           provider == "sqloledb";
}

// Keys the adapter reads itself; every other key=value of the string is handed to the driver.
bool isAdapterKey(const QString& key) {
    static const QSet<QString> keys{"provider",        "data source",      "initial catalog",
                                    "user id",         "password",         "persist security info",
                                    "ole db services", "application name", "connect timeout",
                                    "driver"};
    const QString normalized = DbConnectionString::normalizedKey(key);
    return keys.contains(normalized) || normalized.startsWith("jet oledb:");
}

QList<QPair<QString, QString>> driverOptions(const DbConnectionString& settings) {
    QList<QPair<QString, QString>> options;
    for (const auto& pair : settings.pairs())
        if (!isAdapterKey(pair.first))
            options.append(pair);
    return options;
}

// libpq reads 'value' with backslash escapes; bare values may not hold blanks or quotes.
QString libpqValue(const QString& value) {
    if (!value.isEmpty() && !value.contains(' ') && !value.contains('\'') && !value.contains('\\'))
        return value;
    QString escaped = value;
    escaped.replace("\\", "\\\\").replace("'", "\\'");
    return '\'' + escaped + '\'';
}

// ODBC reads {value} with '}' doubled when a value holds separators.
QString odbcValue(const QString& value) {
    if (!value.contains(';') && !value.contains('{') && !value.contains('}') && !value.contains('=') &&
        value == value.trimmed())
        return value;
    QString escaped = value;
    escaped.replace("}", "}}");
    return '{' + escaped + '}';
}

// Opens a configured Qt connection; on failure returns false with the error.
// A stop request during the driver's connect ends it (stopped tells so).
bool openDatabase(const QString& connection, QSqlError* error, bool* stopped) {
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    const ConnectAttemptWatch watch;
    const bool opened = db.open();
    *stopped = watch.stopped();
    if (opened && !*stopped)
        return true;
    *error = db.lastError();
    return false;
}

DbError stoppedConnectError(const QString& context) {
    return {DbError::DriverFailure,
            context + QStringLiteral(": the attempt was given up because the program is ending"),
            {},
            {}};
}

// The server port an ODBC driver is told, where the string names one: the
// Port key of the customization (psqlODBC, FreeTDS), or SQL Server's
// "host,port" Data Source; 0 otherwise.
int odbcServerPort(const DbConnectionString& settings) {
    QString port = settings.value("Port");
    const QString source = settings.value("Data Source");
    if (port.isEmpty() && source.contains(','))
        port = source.section(',', -1);
    bool valid = false;
    const int number = port.trimmed().toInt(&valid);
    return valid && number > 0 && number <= 65535 ? number : 0;
}

QString withoutBraces(const QString& text) {
    QString value = text.trimmed();
    if (value.startsWith('{') && value.endsWith('}'))
        value = value.mid(1, value.size() - 2).trimmed();
    return value;
}

} // namespace

DbConnection::DbConnection(SqlDialect dialect)
    : m_dialect(dialect), m_name(nextConnectionName()), m_alive(std::make_shared<int>(0)) {}

DbConnection::~DbConnection() {
    Close();
}

QString DbConnection::DataSource() const {
    return Property("Data Source");
}

QString DbConnection::Property(const QString& key) const {
    return DbConnectionString(m_connectionString).value(key);
}

QString DbConnection::textLiteral(const QString& text) const {
    return DbValue::quoteText(text, m_server);
}

// psqlODBC turns the {CALL …} escape into a SELECT, which PostgreSQL refuses
// for a procedure; the plain CALL reaches it with every marker bound.
QString DbConnection::odbcCallStatement(const QString& procedure, int arguments, bool returnsValue) const {
    const QString markers = QStringList(arguments, QStringLiteral("?")).join(',');
    if (serverIsPostgreSql())
        return "CALL " + procedure + "(" + markers + ")";
    return QStringLiteral("{") + (returnsValue ? "? = " : "") + "CALL " + procedure + "(" + markers + ")}";
}

void DbConnection::setCommandTimeout(int seconds) {
    m_commandTimeout = seconds;
    if (m_open && serverIsPostgreSql()) {
        try {
            applyStatementTimeout();
        } catch (const RaisedError&) {
            // The next statement reports a connection that no longer works.
        }
    }
}

void DbConnection::Open() {
    Close();
    m_errors.clear();
    const DbConnectionString settings(m_connectionString);
    const QString providerName = settings.value("Provider");
    const QString provider = providerName.toLower();
    if (provider == "postgresql")
        openPostgreSql(settings);
    else if (provider == "sqlite")
        openSqlite(settings);
    else if (isSqlServerProvider(provider) || provider == "oraoledb.oracle" ||
             provider == "microsoft.jet.oledb.4.0")
        openOdbc(settings, provider);
    else
        failOpen(
            {DbError::ProviderNotFound,
             providerName.isEmpty()
                 ? QStringLiteral("Provider cannot be found: the connection string names no Provider")
                 : "Provider cannot be found: '" + providerName + "' is not a provider this program can use",
             {},
             {}});
    m_open = true;
}

void DbConnection::Close() {
    m_prepared.clear();
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    markClosed();
    m_driver = DbDriverKind::None;
    m_server = DbDriverKind::None;
}

void DbConnection::failOpen(const DbError& error) {
    Close();
    raise(error);
}

void DbConnection::raise(const DbError& error) {
    m_errors = {error};
    throw RaisedError(error.Number, error.Description);
}

void DbConnection::checkOpen() {
    if (!m_open)
        raise({DbError::ConnectionClosed,
               "The connection is closed: open it before running a statement",
               {},
               {}});
}

QSqlQuery DbConnection::newQuery() const {
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    return query;
}

QSqlQuery& DbConnection::preparedQuery(const QString& statement) {
    const auto known = m_prepared.find(statement);
    if (known != m_prepared.end())
        return known->second;
    QSqlQuery query = newQuery();
    if (!query.prepare(statement))
        raise(statementError(query));
    return m_prepared.emplace(statement, std::move(query)).first->second;
}

void DbConnection::forgetPreparedQuery(const QString& statement) {
    m_prepared.erase(statement);
}

long DbConnection::Execute(const QString& sql) {
    checkOpen();
    m_errors.clear();
    QSqlQuery query = newQuery();
    StatementWatch watch = watchStatement(query);
    if (!query.exec(sql))
        raiseStatementFailure(watch, query);
    endStatement(watch);
    return long(query.numRowsAffected());
}

StatementWatch DbConnection::watchStatement(const QSqlQuery& query) const {
    if (m_commandTimeout <= 0 || !query.driver())
        return StatementWatch(nullptr, -1, {});
    const int socket = m_driver == DbDriverKind::PostgreSql ? PgSessionSocket(query.driver()->handle())
                                                            : m_odbcSocket.descriptor();
    if (!m_watchdog)
        m_watchdog = std::make_unique<StatementWatchdog>();
    return StatementWatch(m_watchdog.get(), socket,
                          std::chrono::seconds(qint64(m_commandTimeout) + StatementGraceSeconds));
}

DbError DbConnection::unansweredError(StatementWatch::Ending ending) const {
    if (ending == StatementWatch::Ending::Stopped)
        return {DbError::DriverFailure,
                QStringLiteral("The statement was given up because the program is ending: the connection is "
                               "closed"),
                {},
                {}};
    return {
        DbError::DriverFailure,
        QStringLiteral("The server did not answer within %1 seconds (command time-out %2 s and %3 s grace): "
                       "the connection is taken as lost and closed")
            .arg(qint64(m_commandTimeout) + StatementGraceSeconds)
            .arg(m_commandTimeout)
            .arg(StatementGraceSeconds),
        {},
        {}};
}

// The Qt connection stays registered until Close or Open: queries of the
// caller may still point at it. Its socket is shut down; nothing more is sent.
void DbConnection::raiseUnanswered(StatementWatch::Ending ending) {
    markClosed();
    raise(unansweredError(ending));
}

void DbConnection::markClosed() {
    m_prepared.clear();
    m_open = false;
    m_inTransaction = false;
    m_odbcSocket.forget();
}

void DbConnection::endStatement(StatementWatch& watch) {
    if (watch.finish())
        raiseUnanswered(watch.ending());
}

DbError DbConnection::statementError(const QSqlQuery& query) const {
    const QSqlError error = query.lastError();
    if (m_driver != DbDriverKind::Odbc || !query.result())
        return DbError::fromSqlError(m_driver, error);
    const QString state = OdbcStatementSqlState(query.result()->handle());
    if (state.isEmpty())
        return DbError::fromSqlError(m_driver, error);
    if (!serverIsPostgreSql()) {
        // The text and number stay the driver's; the SQLSTATE tells what kind of failure it was.
        DbError driverError = DbError::fromSqlError(m_driver, error);
        driverError.SQLState = state;
        return driverError;
    }
    // psqlODBC adds the step that failed after the server's own text.
    static const QRegularExpression psqlOdbcStep(";\\s*Error while [a-z ]+$");
    QString text = error.databaseText().trimmed();
    text.remove(psqlOdbcStep);
    return DbError::fromSqlError(m_server, QSqlError(error.driverText(), text, error.type(), state));
}

void DbConnection::raiseStatementFailure(StatementWatch& watch, const QSqlQuery& query) {
    const DbError error = statementError(query);
    endStatement(watch);
    raise(error);
}

void DbConnection::raiseStatementFailure(StatementWatch& watch, const QSqlError& error) {
    endStatement(watch);
    raise(DbError::fromSqlError(m_driver, error));
}

void DbConnection::keepStandardStrings() {
    if (!m_open || m_driver != DbDriverKind::PostgreSql)
        return;
    const QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.driver() && PgSessionParameter(db.driver()->handle(), "standard_conforming_strings") == "off")
        Execute(QStringLiteral("SET standard_conforming_strings = on"));
}

// Runs one statement of the session's set-up, keeping no handle on it
// afterwards (so that a failure can remove the connection at once). True on
// success; a statement the server does not answer in time fails as lost.
bool DbConnection::runSessionStatement(const QString& sql, QSqlError* error, bool* hasRow) {
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    StatementWatch watch = watchStatement(query);
    const bool done = query.exec(sql) && (!hasRow || (*hasRow = query.next(), !query.lastError().isValid()));
    if (watch.finish()) {
        markClosed();
        *error = QSqlError(unansweredError(watch.ending()).Description, {}, QSqlError::ConnectionError);
        return false;
    }
    if (!done)
        *error = query.lastError();
    return done;
}

bool DbConnection::QuietSinceLastStatement() const {
    if (!m_open || (m_driver != DbDriverKind::PostgreSql && m_driver != DbDriverKind::Odbc))
        return false;
    const QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.driver())
        return false;
    if (m_driver == DbDriverKind::PostgreSql)
        return PgSessionIsQuiet(db.driver()->handle(), m_inTransaction);
    // Not inside a transaction (autocommit off) unless it is our own, as on
    // PostgreSQL; a failed statement in it rolls it back before anyone asks.
    const int socket = m_odbcSocket.descriptor();
    return socket >= 0 && (m_inTransaction || OdbcAutocommitIsOn(db.driver()->handle())) &&
           SocketIsQuiet(socket);
}

// Data Source is "host[:port][/database]"; the role is the User ID in lower case
// (unquoted names fold to lower case on the server), and the schema is put first
// on the session's search path so that the callers' unqualified names find it.
void DbConnection::openPostgreSql(const DbConnectionString& settings) {
    if (!QSqlDatabase::isDriverAvailable("QPSQL"))
        failOpen({DbError::ProviderNotFound,
                  "Provider PostgreSQL needs the Qt driver QPSQL, which is not installed",
                  {},
                  {}});
    const QString source = settings.value("Data Source");
    QString server = source;
    QString database = defaultPostgreSqlDatabase;
    const qsizetype slash = source.indexOf('/');
    if (slash >= 0) {
        server = source.left(slash).trimmed();
        const QString named = source.mid(slash + 1).trimmed();
        if (!named.isEmpty())
            database = named;
    }
    int port = defaultPostgreSqlPort;
    const qsizetype colon = server.lastIndexOf(':');
    if (colon >= 0) {
        bool valid = false;
        port = server.mid(colon + 1).trimmed().toInt(&valid);
        if (!valid || port <= 0 || port > 65535)
            failOpen({DbError::InvalidArgument,
                      "The Data Source '" + source + "' holds no valid port number",
                      {},
                      {}});
        server = server.left(colon).trimmed();
    }
    const QString role = settings.value("User ID").toLower();
    const QString schema =
        (m_dialect == SqlDialect::Oracle ? settings.value("User ID") : settings.value("Initial Catalog"))
            .toLower();

    // Qt's PostgreSQL driver turns every ';' of its connect options into a
    // blank, quoted or not, so a value holding one would reach the server
    // changed; it is refused instead, naming the key.
    const auto optionValue = [this](const QString& key, const QString& value) {
        if (value.contains(';'))
            failOpen({DbError::InvalidArgument,
                      "The value of '" + key.trimmed() +
                          "' in the connection string holds ';', which the PostgreSQL driver cannot pass "
                          "on unchanged",
                      {},
                      {}});
        return value;
    };
    QStringList options;
    bool timeoutValid = false;
    int timeout = settings.value("Connect Timeout").toInt(&timeoutValid);
    if (!timeoutValid)
        timeout = m_connectionTimeout;
    if (timeout > 0)
        options << "connect_timeout=" + QString::number(timeout);
    if (settings.contains("Application Name"))
        options << "application_name=" +
                       libpqValue(optionValue("Application Name", settings.value("Application Name")));
    // A peer host that dies unnoticed is found by TCP within about a minute,
    // idle or not; the customization may set other values (libpq keeps the last).
    options << "keepalives=1"
            << "keepalives_idle=30"
            << "keepalives_interval=10"
            << "keepalives_count=3"
            << "tcp_user_timeout=60000";
    // Backslashes in literals are plain characters from the session's start,
    // whatever the database or role says; the Qt driver asks how the server
    // reads them as it opens, and writes its own literals accordingly. It comes
    // after the customization's server options, so that it wins.
    QString serverOptions;
    for (const auto& [key, value] : driverOptions(settings)) {
        if (key.trimmed() == "options")
            serverOptions += optionValue(key, value) + ' ';
        else
            options << key + '=' + libpqValue(optionValue(key, value));
    }
    options << "options=" + libpqValue(serverOptions + "-c standard_conforming_strings=on");

    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", m_name);
        db.setHostName(server);
        db.setPort(port);
        db.setDatabaseName(database);
        db.setUserName(role);
        db.setPassword(settings.value("Password"));
        db.setConnectOptions(options.join(';'));
    }
    QSqlError error;
    bool stopped = false;
    const QString context = "Cannot connect to PostgreSQL at '" + source + "' as '" + role + "'";
    if (!openDatabase(m_name, &error, &stopped))
        failOpen(stopped ? stoppedConnectError(context)
                         : DbError::fromSqlError(DbDriverKind::PostgreSql, error, context));
    m_driver = DbDriverKind::PostgreSql;
    m_server = m_driver;
    preparePostgreSqlSession(schema, source);
}

// The schema named by the connection string goes first on the session's search
// path (the callers' unqualified names find it, and the substitute's own
// TO_DATE wins over the built-in one); then the statement time-out is set.
void DbConnection::preparePostgreSqlSession(const QString& schema, const QString& source) {
    QSqlError error;
    if (!schema.isEmpty()) {
        bool exists = false;
        if (!runSessionStatement("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = " +
                                     textLiteral(schema),
                                 &error, &exists))
            failOpen(DbError::fromSqlError(m_server, error, "Cannot prepare the session"));
        if (!exists) {
            const QString missing = "3F000";
            failOpen(
                {DbError::numberFor(m_server, missing),
                 "Cannot connect to PostgreSQL at '" + source + "': schema '" + schema + "' does not exist",
                 missing,
                 {}});
        }
        QString quotedSchema = schema;
        quotedSchema.replace("\"", "\"\"");
        if (!runSessionStatement("SET search_path TO \"" + quotedSchema + "\", pg_catalog", &error))
            failOpen(DbError::fromSqlError(m_server, error, "Cannot prepare the session"));
    }
    try {
        applyStatementTimeout();
    } catch (const RaisedError&) {
        Close();
        throw;
    }
}

void DbConnection::applyStatementTimeout() {
    const qint64 milliseconds = qint64(qMax(0, m_commandTimeout)) * 1000;
    QSqlError error;
    if (!runSessionStatement("SET statement_timeout = " + QString::number(milliseconds), &error))
        raise(DbError::fromSqlError(m_server, error, "Cannot set the statement time-out"));
}

void DbConnection::openSqlite(const DbConnectionString& settings) {
    if (!QSqlDatabase::isDriverAvailable("QSQLITE"))
        failOpen({DbError::ProviderNotFound,
                  "Provider SQLite needs the Qt driver QSQLITE, which is not installed",
                  {},
                  {}});
    const QString path = settings.value("Data Source");
    // SQLite would quietly create a missing file; a wrong path must fail instead.
    constexpr long sqliteCantOpen = 14;
    if (path.isEmpty())
        failOpen({sqliteCantOpen,
                  "Cannot open the SQLite database: the connection string names no Data Source",
                  {},
                  QString::number(sqliteCantOpen)});
    if (path != ":memory:" && !QFileInfo(path).isFile())
        failOpen({sqliteCantOpen,
                  "Cannot open the SQLite database '" + path + "': the file does not exist",
                  {},
                  QString::number(sqliteCantOpen)});
    QStringList options;
    bool timeoutValid = false;
    int timeout = settings.value("Connect Timeout").toInt(&timeoutValid);
    if (!timeoutValid)
        timeout = m_connectionTimeout;
    if (timeout > 0)
        options << "QSQLITE_BUSY_TIMEOUT=" + QString::number(qint64(timeout) * 1000);
    for (const auto& [key, value] : driverOptions(settings))
        options << key + '=' + value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(options.join(';'));
    }
    QSqlError error;
    bool stopped = false;
    if (!openDatabase(m_name, &error, &stopped))
        failOpen(DbError::fromSqlError(DbDriverKind::Sqlite, error,
                                       "Cannot open the SQLite database '" + path + "'"));
    m_driver = DbDriverKind::Sqlite;
    m_server = m_driver;
}

// SQL Server, Oracle and Jet are reached through an ODBC driver: the SQL Server
// providers through Microsoft's driver unless the string names another with
// Driver={…}, Oracle only through the driver the string names, Jet files
// through MDBTools.
void DbConnection::openOdbc(const DbConnectionString& settings, const QString& provider) {
    const QString providerName = settings.value("Provider");
    if (!QSqlDatabase::isDriverAvailable("QODBC"))
        failOpen({DbError::ProviderNotFound,
                  "Provider " + providerName + " needs the Qt driver QODBC, which is not installed",
                  {},
                  {}});
    QString driver = withoutBraces(settings.value("Driver"));
    QStringList parts;
    const QString source = settings.value("Data Source");
    if (isSqlServerProvider(provider)) {
        if (driver.isEmpty())
            driver = defaultSqlServerOdbcDriver;
        parts << "DRIVER={" + driver + "}"
              << "SERVER=" + odbcValue(source);
        if (!settings.value("Initial Catalog").isEmpty())
            parts << "DATABASE=" + odbcValue(settings.value("Initial Catalog"));
        parts << "UID=" + odbcValue(settings.value("User ID"))
              << "PWD=" + odbcValue(settings.value("Password"));
        if (settings.contains("Application Name"))
            parts << "APP=" + odbcValue(settings.value("Application Name"));
    } else if (provider == "oraoledb.oracle") {
        if (driver.isEmpty())
            failOpen({DbError::ProviderNotFound,
                      "Provider " + providerName +
                          " needs the ODBC driver named in the connection string as Driver={…}",
                      {},
                      {}});
        parts << "DRIVER={" + driver + "}"
              << "DBQ=" + odbcValue(source) << "UID=" + odbcValue(settings.value("User ID"))
              << "PWD=" + odbcValue(settings.value("Password"));
    } else {
        if (driver.isEmpty())
            driver = jetOdbcDriver;
        parts << "DRIVER={" + driver + "}"
              << "DBQ=" + odbcValue(source);
    }
    if (!OdbcDriverIsInstalled(driver))
        failOpen({DbError::ProviderNotFound,
                  "Provider " + providerName + " needs the ODBC driver '" + driver +
                      "', which is not installed: `odbcinst -q -d` lists the installed drivers",
                  {},
                  {}});
    for (const auto& [key, value] : driverOptions(settings))
        parts << key + '=' + odbcValue(value);

    bool timeoutValid = false;
    int timeout = settings.value("Connect Timeout").toInt(&timeoutValid);
    if (!timeoutValid)
        timeout = m_connectionTimeout;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", m_name);
        db.setDatabaseName(parts.join(';') + ';');
        if (timeout > 0)
            db.setConnectOptions("SQL_ATTR_LOGIN_TIMEOUT=" + QString::number(timeout));
    }
    // The driver opens its socket inside the process without handing it out.
    const SessionSocket::Snapshot socketsBefore = SessionSocket::processSockets();
    QSqlError error;
    bool stopped = false;
    if (!openDatabase(m_name, &error, &stopped)) {
        // A refused login or an unreachable server reads as on the other
        // providers; the driver's own code stays in NativeError.
        const QString context = "Cannot connect through ODBC driver '" + driver + "' to '" + source + "'";
        DbError failure = stopped ? stoppedConnectError(context)
                                  : DbError::fromSqlError(DbDriverKind::Odbc, error, context);
        failure.Number = DbError::DriverFailure;
        failOpen(failure);
    }
    m_driver = DbDriverKind::Odbc;
    m_odbcSocket = SessionSocket::openedSince(socketsBefore, odbcServerPort(settings));

    // A PostgreSQL server behind the driver (psqlODBC) gets the session the
    // PostgreSQL provider sets up: the schema the connection string names
    // (the SQL Server providers' catalog, Oracle's login) first on the path.
    const QSqlDatabase db = QSqlDatabase::database(m_name, false);
    const QString dbms = db.driver() ? OdbcDbmsName(db.driver()->handle()) : QString();
    if (dbms.compare("PostgreSQL", Qt::CaseInsensitive) == 0) {
        m_server = DbDriverKind::PostgreSql;
    } else if (dbms.compare("SQLite", Qt::CaseInsensitive) == 0) {
        m_server = DbDriverKind::Sqlite;
        // A file database has no link: a socket found is another thread's.
        m_odbcSocket.forget();
    } else {
        m_server = DbDriverKind::Odbc;
    }
    if (serverIsPostgreSql())
        preparePostgreSqlSession(
            (provider == "oraoledb.oracle" ? settings.value("User ID") : settings.value("Initial Catalog"))
                .toLower(),
            source);
}

DbError DbConnection::firstErrorOr(const RaisedError& raised) const {
    if (!m_errors.isEmpty())
        return m_errors.first();
    DbError error;
    error.Number = raised.number();
    error.Description = raised.description();
    return error;
}

} // namespace limsbridge
