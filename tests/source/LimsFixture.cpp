/*
 * Builds a throwaway laboratory database for the source-reader tests and points the
 * configuration's source keys at it. A constructor picks the services: either its own TestProcess
 * under a temporary home, or a test's configuration and logger. openDatabase then makes a scratch
 * PostgreSQL database or a SQLite file in that home, and install creates the tables, plus a
 * schema, a to_date function and a reading login on PostgreSQL. The add methods turn values into
 * SQL text with literal and run it through exec on the owner's connection. useAsSource,
 * useOdbcDriver and pointAtNoSource only write configuration items, and logLines reads the active
 * logger's file back.
 */
#include "source/LimsFixture.h"

#include "support/plantdb/PlantDbEnvironment.h"

#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/CoreKeys.h"
#include "core/MessageBoxHandler.h"
#include "core/Services.h"
#include "core/TextLogger.h"
#include "plantdb/AdditionalInfoMap.h"
#include "source/MatchingSettings.h"
#include "source/SourceSettings.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace limsbridge::testing {

namespace {

// The same four tables on both databases; only the column types differ. SQLite
// keeps dates as text, as laboratory files copied into SQLite do.
QStringList schemaStatements(LimsDriver driver) {
    const bool pg = driver == LimsDriver::PostgreSql;
    const QString text = pg ? "varchar(60)" : "TEXT";
    const QString stamp = pg ? "timestamp" : "TEXT";
    const QString number = pg ? "double precision" : "REAL";
    // RN2 receives addResult's lab argument and S its status, which the source queries filter on;
    // FOLDERNO and TESTNO are integer on both drivers.
    return {
        "CREATE TABLE FOLDERS (FOLDERNO integer PRIMARY KEY, DEPT " + text + ")",
        "CREATE TABLE SAMPLE_PROGRAMS (SP_CODE " + text + " PRIMARY KEY, PROGNAME " + text + ")",
        "CREATE TABLE ORDERS (ORDNO " + text + " PRIMARY KEY, SAMPDATE " + stamp + ", SAMPLEDBY " + text +
            ", SP_CODE " + text + ", SAMPDESC " + text + ", FOLDERNO integer, STATUS " + text + ")",
        "CREATE TABLE RESULTS (ORDNO " + text + ", RN2 " + text + ", ANALYTE " + text +
            ", TESTNO integer, FINAL " + text + ", UNITS " + text + ", DATEENTER " + stamp + ", S " + text +
            ", NUMRES " + number + ")",
    };
}

// A fresh name per call (limsfixture.sqlite.1, .2 and so on) keeps each fixture's SQLite
// connection apart in Qt's process-wide connection registry, even while fixtures overlap; the
// atomic counter keeps concurrent constructions from drawing the same number.
QString sqliteConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("limsfixture.sqlite.%1").arg(++counter);
}

} // namespace

const char* limsDriverName(LimsDriver driver) {
    return driver == LimsDriver::PostgreSql ? "PostgreSQL" : "SQLite";
}

// Own services: the application home is set to the temporary directory before the TestProcess is
// made on that same path, and the active configuration and logger then refer to objects the
// process owns.
LimsFixture::LimsFixture(LimsDriver driver) : m_driver(driver) {
    App::setPath(m_home.path());
    m_process = std::make_unique<TestProcess>(m_home.path());
    m_navigator = std::make_unique<AdditionalInfoMap>();
    m_activeConfig = &m_process->config();
    m_activeLogger = &m_process->logger();
    openDatabase();
}

// Shared services: m_process stays null, so services() must not be called on such a fixture, and
// the given configuration and logger must outlive it; the application home is left as it is here
// and in the destructor.
LimsFixture::LimsFixture(LimsDriver driver, ConfigStore& sharedConfig, TextLogger& sharedLogger)
    : m_driver(driver), m_activeConfig(&sharedConfig), m_activeLogger(&sharedLogger) {
    m_navigator = std::make_unique<AdditionalInfoMap>();
    openDatabase();
}

// install runs even when the SQLite file failed to open; that failure is only recorded, and
// install's statements then fail on their own. Opening a QSQLITE connection on a path that does
// not exist yet creates the file.
void LimsFixture::openDatabase() {
    if (m_driver == LimsDriver::PostgreSql) {
        m_scratch = std::make_unique<ScratchDatabase>();
    } else {
        m_sqliteFile = m_home.path() + "/lims.sqlite";
        m_sqliteConnection = sqliteConnectionName();
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_sqliteConnection);
        db.setDatabaseName(m_sqliteFile);
        if (!db.open())
            ADD_FAILURE() << "cannot create the SQLite file: " << db.lastError().text().toStdString();
    }
    install();
}

// The handle lives in its own block so it is gone before removeDatabase, since Qt warns when a
// connection is removed while handles to it live. The process is destroyed before the application
// path is cleared, and m_home is removed only after this body.
LimsFixture::~LimsFixture() {
    if (!m_sqliteConnection.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_sqliteConnection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_sqliteConnection);
    }
    m_scratch.reset();
    if (m_process) {
        m_process.reset();
        App::setPath(QString());
    }
}

// On PostgreSQL the tables land in schema lims because the search path puts it first; naming
// pg_catalog after lims makes lims.to_date win over the built-in to_date for unqualified calls.
void LimsFixture::install() {
    if (m_driver == LimsDriver::PostgreSql) {
        exec(QStringLiteral("CREATE SCHEMA lims"));
        exec(QStringLiteral("SET search_path TO lims, pg_catalog"));
    }
    for (const QString& statement : schemaStatements(m_driver))
        exec(statement);
    if (m_driver != LimsDriver::PostgreSql)
        return;

    // Oracle's TO_DATE keeps the time of day; PostgreSQL's own to_date drops it.
    exec(QStringLiteral("CREATE FUNCTION lims.to_date(value text, format text) RETURNS timestamp "
                        "LANGUAGE sql STABLE STRICT SET TimeZone = 'UTC' "
                        "AS $$ SELECT pg_catalog.to_timestamp(value, format) AT TIME ZONE 'UTC' $$"));

    // The login is shared by every scratch database of the cluster; test programs
    // running side by side may race to create it, so a failed attempt is retried.
    const QString password = QString::fromLatin1(kPassword);
    // When the role already exists, the exception branch resets its password instead, so whichever
    // program created it, the login ends with kPassword.
    const QString makeRole =
        "DO $$ BEGIN CREATE ROLE lims LOGIN PASSWORD '" + password +
        "'; EXCEPTION WHEN duplicate_object OR unique_violation THEN ALTER ROLE lims LOGIN PASSWORD '" +
        password + "'; END $$";
    QString lastError;
    // Up to ten tries 100 ms apart, about a second in all. The query runs on the scratch
    // connection directly rather than through exec, so a failed try does not already fail the
    // test; success clears lastError, so only ten failures in a row are reported.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QSqlQuery query(QSqlDatabase::database(m_scratch->connectionName(), false));
        if (query.exec(makeRole)) {
            lastError.clear();
            break;
        }
        lastError = query.lastError().text();
        QThread::msleep(100);
    }
    if (!lastError.isEmpty())
        ADD_FAILURE() << "cannot create the login lims: " << lastError.toStdString();
    // The grants come after the tables: GRANT SELECT ON ALL TABLES covers only tables that exist
    // now, so a table a test adds later through exec is not readable by the login.
    exec("GRANT CONNECT ON DATABASE " + m_scratch->name() + " TO lims");
    exec(QStringLiteral("GRANT USAGE ON SCHEMA lims TO lims"));
    exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA lims TO lims"));
}

QString LimsFixture::dataSource() const {
    return m_driver == LimsDriver::PostgreSql ? m_scratch->dataSource() : m_sqliteFile;
}

// The plain values go first, and on ODBC runs useOdbcDriver overwrites provider, source, name and
// customization, so this order must hold. Every key pointAtNoSource changes is rewritten here,
// which is why calling this again points the source back at the database.
void LimsFixture::useAsSource(const QString& query, int kind) {
    const bool pg = m_driver == LimsDriver::PostgreSql;
    m_activeConfig->setItem("K52907\\DB_CONN_DBMS_TYPE", QString::number(kind));
    m_activeConfig->setItem("K52907\\DB_CONN_OLE_DB_PROVIDER", pg ? "PostgreSQL" : "SQLite");
    m_activeConfig->setItem("K52907\\DB_CONN_SOURCE", dataSource());
    m_activeConfig->setItem("K52907\\DB_CONN_NAME", QString::fromLatin1(kSchema));
    if (PlantDbEnvironment::throughOdbc())
        useOdbcDriver(kind);
    m_activeConfig->setItem("K52907\\DB_CONN_USERNAME", pg ? "lims" : "");
    m_activeConfig->setItem("K52907\\DB_CONN_PASSWORD", pg ? QString::fromLatin1(kPassword) : QString());
    m_activeConfig->setItem("K52907\\DB_CONN_TIMEOUT", "10");
    m_activeConfig->setItem("K52907\\DB_CONN_COMMAND_TIMEOUT", "30");
    m_activeConfig->setItem("K52907\\SOURCE_QUERY", query);
}

// The same database through an ODBC driver, as the provider of the dialect
// reaches it: the SQLite file through the SQLite ODBC driver (it reads the
// file from Database, the SQL Server catalog), the schema through psqlODBC
// (the catalog, or Oracle's login, as on the PostgreSQL provider).
void LimsFixture::useOdbcDriver(int kind) {
    const bool oracle = kind == 1;
    m_activeConfig->setItem("K52907\\DB_CONN_OLE_DB_PROVIDER", oracle ? "OraOLEDB.Oracle" : "SQLNCLI11");
    if (m_driver == LimsDriver::Sqlite) {
        m_activeConfig->setItem("K52907\\DB_CONN_SOURCE", "LAB");
        if (!oracle)
            m_activeConfig->setItem("K52907\\DB_CONN_NAME", m_sqliteFile);
        // NoCreat: a missing file fails as on Qt's SQLite driver instead of
        // being created empty.
        m_activeConfig->setItem("K52907\\DB_CONN_CUSTOMIZATION",
                                oracle ? "Driver={SQLite3};NoCreat=1;Database=" + m_sqliteFile
                                       : "Driver={SQLite3};NoCreat=1");
        return;
    }
    // Port and database always travel in the customization string; the host joins them for kind 1
    // and goes into the source key otherwise. For port 5433 and database db7, reach is
    // "Port=5433;Database=db7".
    const PgServer& server = m_scratch->server();
    const QString reach = "Port=" + QString::number(server.port) + ";Database=" + m_scratch->name();
    m_activeConfig->setItem("K52907\\DB_CONN_SOURCE", oracle ? QStringLiteral("LAB") : server.host);
    m_activeConfig->setItem("K52907\\DB_CONN_CUSTOMIZATION",
                            oracle ? "Driver={PostgreSQL Unicode};Server=" + server.host + ";" + reach
                                   : "Driver={PostgreSQL Unicode};" + reach);
}

// Each branch changes the key that holds the working location. On SQLite the path lies under a
// directory that is never created: in SOURCE on Qt's driver, in NAME when the provider key holds
// the value useOdbcDriver writes for kinds other than 1, else in the customization string.
void LimsFixture::pointAtNoSource() {
    const bool odbc = PlantDbEnvironment::throughOdbc();
    if (m_driver == LimsDriver::Sqlite) {
        const QString missing = m_home.path() + "/missing/lims.sqlite";
        if (!odbc)
            m_activeConfig->setItem("K52907\\DB_CONN_SOURCE", missing);
        else if (m_activeConfig->item("K52907\\DB_CONN_OLE_DB_PROVIDER") == "SQLNCLI11")
            m_activeConfig->setItem("K52907\\DB_CONN_NAME", missing);
        else
            m_activeConfig->setItem("K52907\\DB_CONN_CUSTOMIZATION",
                                    "Driver={SQLite3};NoCreat=1;Database=" + missing);
        return;
    }
    // No server listens on port 1. On ODBC the existing customization is edited, so useAsSource
    // must have run first: "Port=5433;Database=db7" becomes "Port=1;Database=db7".
    if (!odbc) {
        m_activeConfig->setItem("K52907\\DB_CONN_SOURCE", m_scratch->server().host + ":1/nowhere");
        return;
    }
    QString customization = m_activeConfig->item("K52907\\DB_CONN_CUSTOMIZATION");
    customization.replace(QRegularExpression("Port=\\d+"), "Port=1");
    m_activeConfig->setItem("K52907\\DB_CONN_CUSTOMIZATION", customization);
}

// Both branches fetch the named connection without reopening it. A failing statement adds a
// non-fatal test failure with the SQL and the driver's error, and the caller goes on.
void LimsFixture::exec(const QString& sql) {
    if (m_driver == LimsDriver::PostgreSql) {
        // Each statement runs on the scratch database's own connection, which
        // keeps the search path set at install.
        QSqlQuery query(QSqlDatabase::database(m_scratch->connectionName(), false));
        if (!query.exec(sql))
            ADD_FAILURE() << "SQL failed: " << sql.toStdString() << ": "
                          << query.lastError().text().toStdString();
        return;
    }
    QSqlQuery query(QSqlDatabase::database(m_sqliteConnection, false));
    if (!query.exec(sql))
        ADD_FAILURE() << "SQL failed: " << sql.toStdString() << ": "
                      << query.lastError().text().toStdString();
}

// The checks run in order: an invalid or null variant gives NULL before any type test. A date-time
// loses milliseconds and zone, so 5 March 2024 13:30 becomes '2024-03-05 13:30:00'. Int and Double
// go in bare, and everything else is quoted with single quotes doubled, so it's becomes 'it''s'.
QString LimsFixture::literal(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::QDateTime)
        return '\'' + value.toDateTime().toString("yyyy-MM-dd HH:mm:ss") + '\'';
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Double)
        return value.toString();
    QString text = value.toString();
    text.replace('\'', "''");
    return '\'' + text + '\'';
}

// Integer columns use QString::number rather than literal, so they are never quoted.
void LimsFixture::addFolder(int folderNo, const QString& dept) {
    exec("INSERT INTO FOLDERS (FOLDERNO, DEPT) VALUES (" + QString::number(folderNo) + ", " + literal(dept) +
         ")");
}

void LimsFixture::addProgram(const QString& spCode, const QString& progName) {
    exec("INSERT INTO SAMPLE_PROGRAMS (SP_CODE, PROGNAME) VALUES (" + literal(spCode) + ", " +
         literal(progName) + ")");
}

// Values follow the column order of the INSERT, not the argument order: sampledBy comes before
// spCode.
void LimsFixture::addOrder(const QString& ordNo, const QVariant& sampDate, const QString& spCode,
                           int folderNo, const QVariant& sampDesc, const QString& sampledBy,
                           const QString& status) {
    exec("INSERT INTO ORDERS (ORDNO, SAMPDATE, SAMPLEDBY, SP_CODE, SAMPDESC, FOLDERNO, STATUS) VALUES (" +
         literal(ordNo) + ", " + literal(sampDate) + ", " + literal(sampledBy) + ", " + literal(spCode) +
         ", " + literal(sampDesc) + ", " + QString::number(folderNo) + ", " + literal(status) + ")");
}

// lab fills RN2; dateEnter becomes a QVariant, so literal writes it as date text, and the default
// null numRes writes NULL.
void LimsFixture::addResult(const QString& ordNo, const QString& analyte, const QVariant& final,
                            const QString& units, const QDateTime& dateEnter, const QString& s,
                            const QString& lab, int testNo, const QVariant& numRes) {
    exec("INSERT INTO RESULTS (ORDNO, RN2, ANALYTE, TESTNO, FINAL, UNITS, DATEENTER, S, NUMRES) VALUES (" +
         literal(ordNo) + ", " + literal(lab) + ", " + literal(analyte) + ", " + QString::number(testNo) +
         ", " + literal(final) + ", " + literal(units) + ", " + literal(dateEnter) + ", " + literal(s) +
         ", " + literal(numRes) + ")");
}

// Entries are numbered from 1 in list order (MAP1, MAP2, ...). A call rewrites from MAP1 without
// clearing higher entries left by an earlier, longer list, and the navigator sees the keys only
// through LoadMap here.
void LimsFixture::mapAdditionalInfo(const QList<QPair<QString, QString>>& sourceToTarget) {
    m_activeConfig->setItem("TARGET\\AINFO\\ENABLED", "TRUE");
    int entry = 0;
    for (const auto& [source, target] : sourceToTarget) {
        const QString base = "TARGET\\AINFO\\MAP" + QString::number(++entry) + "\\";
        m_activeConfig->setItem(base + "ENABLED", "TRUE");
        m_activeConfig->setItem(base + "SOURCEID", source);
        m_activeConfig->setItem(base + "TARGETID", target);
    }
    m_navigator->LoadMap(*m_activeConfig, *m_activeLogger);
}

// The whole current log file is read on each call, and an unreadable file gives an empty list. A
// trailing carriage return is cut, then the first 11 characters, the "hh:mm:ss : " stamp (8 plus
// 3), so "13:30:00 : Query" yields "Query".
QStringList LimsFixture::logLines() const {
    QFile file(m_activeLogger->currentFile());
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (QString line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines << line.mid(11);
    }
    return lines;
}

} // namespace limsbridge::testing
