/*
 * Drives a plant database through one named Qt connection: built from a ScratchDatabase it uses
 * that database's connection name, otherwise it makes its own and can create the database and run
 * the install script with psql. The add and set helpers call qorroot functions through
 * callScalar(), which binds values by position and records any error in m_lastError; exec(),
 * scalar() and rows() run SQL text the same way. Every call first reopens the connection if it is
 * not open.
 */
#include "support/PlantDb.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUuid>

namespace limsbridge::testing {

namespace {

// Doubles embedded quotes: a"b becomes "a""b".
QString quoteIdentifier(const QString& name) {
    return '"' + QString(name).replace('"', "\"\"") + '"';
}

QSqlDatabase openPg(const PgServer& server, const QString& database, const QString& connection) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connection);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.user);
    db.setPassword(server.password);
    db.setDatabaseName(database);
    db.open();
    return db;
}

//! Date-times travel as wall-clock text, never as zoned values.
QVariant timestampText(const QDateTime& when) {
    // Seconds precision and no zone, so milliseconds are dropped; an invalid date-time is sent as
    // a null text, which the ::timestamp cast turns into NULL.
    return when.isValid() ? QVariant(when.toString("yyyy-MM-dd HH:mm:ss"))
                          : QVariant(QMetaType(QMetaType::QString));
}

QVariant textOrNull(const QString& text) {
    // Empty text is sent as NULL, so an empty string cannot be passed this way.
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

QVariant intOrNull(int value) {
    // Zero is sent as NULL, so an id of 0 cannot be passed this way.
    return value != 0 ? QVariant(value) : QVariant(QMetaType(QMetaType::Int));
}

QVariant optionalInt(const std::optional<int>& value) {
    // Unlike intOrNull(), 0 goes as 0; only an empty optional is NULL.
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int));
}

} // namespace

// Shares the scratch database's connection name instead of making a new one.
PlantDb::PlantDb(const ScratchDatabase& scratch)
    : m_server(scratch.server()), m_database(scratch.name()), m_connection(scratch.connectionName()) {}

// An own connection name with 12 hex digits from a UUID; nothing opens until the first call.
PlantDb::PlantDb(const PgServer& server, const QString& database)
    : m_server(server), m_database(database),
      m_connection("plantdb_" + QUuid::createUuid().toString(QUuid::Id128).left(12)), m_ownsConnection(true) {
}

PlantDb::~PlantDb() {
    // Only an owned connection is closed and removed; a shared one is left to its ScratchDatabase.
    if (!m_ownsConnection)
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

QString PlantDb::installScriptPath() {
    // LIMSBRIDGE_PLANTDB_SQL may name the script or its folder, which gets install.sql appended;
    // when unset or empty, the compiled-in folder is used.
    const QString configured = qEnvironmentVariable("LIMSBRIDGE_PLANTDB_SQL");
    if (!configured.isEmpty())
        return QFileInfo(configured).isDir() ? QDir(configured).filePath("install.sql") : configured;
    return QDir(QStringLiteral(LIMSBRIDGE_PLANTDB_DIR)).filePath(QStringLiteral("install.sql"));
}

QString PlantDb::dataSource() const {
    return m_server.host + ":" + QString::number(m_server.port) + "/" + m_database;
}

bool PlantDb::openConnection() {
    // An open connection is reused; a registered but closed one is removed before a fresh one is
    // added under the same name.
    if (QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen())
        return true;
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
    QSqlDatabase db = openPg(m_server, m_database, m_connection);
    if (!db.isOpen()) {
        m_lastError = db.lastError().text();
        return false;
    }
    return true;
}

bool PlantDb::createDatabase(bool dropExisting) {
    // An object that does not own its connection stops here with an error.
    if (!m_ownsConnection) {
        m_lastError = "a scratch database exists already";
        return false;
    }
    const QString admin = m_connection + "_admin";
    // A failing statement stops the next one, and the admin connection is removed in every case
    // before the plant connection is opened.
    bool ok = true;
    {
        QSqlDatabase db = openPg(m_server, "postgres", admin);
        if (!db.isOpen()) {
            m_lastError = db.lastError().text();
            ok = false;
        } else {
            QSqlQuery query(db);
            // WITH (FORCE) ends sessions still on the old database so the drop is not blocked.
            if (dropExisting &&
                !query.exec("DROP DATABASE IF EXISTS " + quoteIdentifier(m_database) + " WITH (FORCE)")) {
                m_lastError = query.lastError().text();
                ok = false;
            }
            if (ok && !query.exec("CREATE DATABASE " + quoteIdentifier(m_database))) {
                m_lastError = query.lastError().text();
                ok = false;
            }
        }
    }
    QSqlDatabase::removeDatabase(admin);
    return ok && openConnection();
}

bool PlantDb::install(const QString& scriptPath) {
    if (!QFileInfo::exists(scriptPath)) {
        m_lastError = "no install script at " + scriptPath;
        return false;
    }
    QProcess psql;
    psql.setProcessChannelMode(QProcess::MergedChannels);
    // The password reaches psql through PGPASSWORD in the child's environment; with an empty one
    // the environment is passed as it is.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!m_server.password.isEmpty())
        environment.insert("PGPASSWORD", m_server.password);
    psql.setProcessEnvironment(environment);
    psql.start("psql",
               {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", m_server.host, "-p",
                QString::number(m_server.port), "-U", m_server.user, "-d", m_database, "-f", scriptPath});
    // Five minutes at most; a timeout or a failed start returns here with the process error.
    if (!psql.waitForFinished(300000)) {
        m_lastError = "psql did not finish: " + psql.errorString();
        return false;
    }
    const QString output = QString::fromUtf8(psql.readAll());
    if (psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0) {
        m_lastError = "psql failed: " + output;
        return false;
    }
    return openConnection();
}

// Returns an invalid QVariant on error with m_lastError set, a null text when no row came, an
// empty text when the first column is void, else that value. Clearing m_lastError first lets the
// bool helpers judge success by it.
QVariant PlantDb::callScalar(const QString& sql, const QVariantList& values) {
    m_lastError.clear();
    if (!openConnection())
        return {};
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.prepare(sql)) {
        m_lastError = query.lastError().text();
        return {};
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        m_lastError = query.lastError().text();
        return {};
    }
    if (!query.next())
        return QVariant(QMetaType(QMetaType::QString));
    const QVariant result = query.value(0);
    // A void result still counts as success: report it as an empty text.
    return result.isValid() ? result : QVariant(QString());
}

bool PlantDb::addFacility(const QString& fileName, const QString& name) {
    // The SQL result is unused; success is judged by m_lastError, which callScalar() cleared
    // first.
    callScalar("SELECT qorroot.add_facility(?, ?)", {fileName, name});
    return m_lastError.isEmpty();
}

int PlantDb::addCollector(const QString& name, int interfaceId, int timeZoneId, const QString& luVersion,
                          bool enabled, const QString& writeAsUser) {
    // On error this is 0, since toInt() of an invalid QVariant is 0; a 0 interface or time zone id
    // and an empty version or user are sent as NULL.
    return callScalar("SELECT qorroot.add_collector(name => ?, interface_id => ?::integer, lu_version => ?, "
                      "enabled => ?::boolean, time_zone_id => ?::integer, override_audituser => ?)",
                      {name, intOrNull(interfaceId), textOrNull(luVersion), enabled, intOrNull(timeZoneId),
                       textOrNull(writeAsUser)})
        .toInt();
}

int PlantDb::addVariable(const PlantVariable& v) {
    // Sixteen values bound in order to sixteen placeholders; empty texts, a 0 collector and unset
    // optionals go as NULL, while decplaces always goes as given.
    return callScalar(
               "SELECT qorroot.add_variable(?, ?, ?, ?, ?, ?, ?, ?, ?::integer, ?::boolean, ?, ?::integer, "
               "?::integer, ?::integer, ?::integer, ?)",
               {v.facility, v.name, v.vartype, textOrNull(v.limsLoc), textOrNull(v.limsTest),
                textOrNull(v.limsUd1), textOrNull(v.limsUd2), textOrNull(v.limsUd3), intOrNull(v.collector),
                v.enabled, textOrNull(v.units), v.decplaces, optionalInt(v.approval), optionalInt(v.varnum),
                optionalInt(v.locid), textOrNull(v.description)})
        .toInt();
}

bool PlantDb::setSymbolRule(const QString& facility, int varid, int position, int rule, double factor) {
    callScalar("SELECT qorroot.set_symbol_rule(?, ?::integer, ?::integer, ?::integer, ?::double precision)",
               {facility, varid, position, rule, factor});
    return m_lastError.isEmpty();
}

bool PlantDb::setTextList(const QString& facility, int varid, const QStringList& items, bool limitToList) {
    // The list travels as one TAB-joined text and is split again in SQL.
    callScalar("SELECT qorroot.set_text_list(?, ?::integer, string_to_array(?, E'\\t'), ?::boolean)",
               {facility, varid, items.join('\t'), limitToList});
    return m_lastError.isEmpty();
}

int PlantDb::addSymbol(const QString& symbol, int allowNumeric) {
    // The result as an int; 0 on error.
    return callScalar("SELECT qorroot.add_symbol(?, ?::integer)", {symbol, allowNumeric}).toInt();
}

int PlantDb::addLocation(const QString& facility, const QString& location, int parent) {
    // A parent of 0 is sent as NULL.
    return callScalar("SELECT qorroot.add_location(?, ?, ?::integer)",
                      {facility, location, intOrNull(parent)})
        .toInt();
}

bool PlantDb::setLockDate(const QString& facility, const QDateTime& lockDate) {
    // An invalid lockDate is sent as NULL.
    callScalar("SELECT qorroot.set_lock_date(?, ?::timestamp)", {facility, timestampText(lockDate)});
    return m_lastError.isEmpty();
}

bool PlantDb::setSetting(const QString& facility, const QString& setting, const QString& value) {
    callScalar("SELECT qorroot.set_setting(?, ?, ?)", {facility, setting, value});
    return m_lastError.isEmpty();
}

bool PlantDb::addInfoColumn(const QString& facility, const QString& column, const QString& type, int length) {
    callScalar("SELECT qorroot.add_info_column(?, ?, ?, ?::integer)", {facility, column, type, length});
    return m_lastError.isEmpty();
}

bool PlantDb::addTimeZone(int id, const QString& name) {
    callScalar("SELECT qorroot.add_time_zone(?::integer, ?)", {id, name});
    return m_lastError.isEmpty();
}

bool PlantDb::setTimeZoneBias(int id, int year, int biasStandard, int biasDaylight,
                              const QDateTime& startDaylight, const QDateTime& startStandard) {
    // Both transition times go as wall-clock text, invalid ones as NULL.
    callScalar(
        "SELECT qorroot.set_time_zone_bias(?::integer, ?::integer, ?::integer, ?::integer, ?::timestamp, "
        "?::timestamp)",
        {id, year, biasStandard, biasDaylight, timestampText(startDaylight), timestampText(startStandard)});
    return m_lastError.isEmpty();
}

bool PlantDb::addUser(const QString& userName, const QString& password, const QString& userType) {
    callScalar("SELECT qorroot.add_user(?, ?, ?)", {userName, password, userType});
    return m_lastError.isEmpty();
}

bool PlantDb::setLastRun(int interfaceId, const QString& facility, const QDateTime& lastRun) {
    callScalar("SELECT qorroot.set_last_run(?::integer, ?, ?::timestamp)",
               {interfaceId, facility, timestampText(lastRun)});
    return m_lastError.isEmpty();
}

bool PlantDb::grantLogin(const QString& role, const QString& password) {
    callScalar("SELECT qorroot.grant_login(?, ?)", {role, password});
    return m_lastError.isEmpty();
}

bool PlantDb::grantLogins(const QString& password) {
    callScalar("SELECT qorroot.grant_logins(?)", {password});
    return m_lastError.isEmpty();
}

bool PlantDb::grantUpperCaseLogins(const QString& password) {
    const QString sql = QStringLiteral(R"sql(
DO $do$
DECLARE
    login name;
BEGIN
    FOR login IN SELECT l.rolname FROM qorroot.plantdb_login l LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = upper(login)) THEN
            EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE %I', upper(login), %1, login);
        ELSE
            EXECUTE format('ALTER ROLE %I LOGIN PASSWORD %L', upper(login), %1);
            EXECUTE format('GRANT %I TO %I', login, upper(login));
        END IF;
    END LOOP;
END
$do$)sql")
                            .arg(literal(password));
    // Roles belong to the whole server: tests filling databases at the same
    // time may race for the same role; a collision is retried.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (exec(sql))
            return true;
        // Sleeps 50, 60, up to 240 ms, 2900 ms over all 20 tries including after the last;
        // m_lastError then holds that last try's error.
        QThread::msleep(50 + 10 * attempt);
    }
    return false;
}

bool PlantDb::exec(const QString& sql) {
    m_lastError.clear();
    if (!openConnection())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Runs the text as it is, unprepared and with no bound values.
    if (!query.exec(sql)) {
        m_lastError = query.lastError().text();
        return false;
    }
    return true;
}

QVariant PlantDb::scalar(const QString& sql) {
    m_lastError.clear();
    if (!openConnection())
        return {};
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(sql)) {
        m_lastError = query.lastError().text();
        return {};
    }
    // No row gives an invalid QVariant, as an error does; lastError() tells them apart.
    return query.next() ? query.value(0) : QVariant();
}

QList<QVariantMap> PlantDb::rows(const QString& sql) {
    QList<QVariantMap> result;
    m_lastError.clear();
    if (!openConnection())
        return result;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(sql)) {
        m_lastError = query.lastError().text();
        return result;
    }
    while (query.next()) {
        const QSqlRecord record = query.record();
        QVariantMap row;
        // Keys are lowercased column names; when two columns share a name, the later one wins.
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i).toLower(), record.value(i));
        result.append(row);
    }
    return result;
}

QString PlantDb::literal(const QString& text) {
    // A null QString gives NULL, an empty one ''; quotes are doubled, so it's becomes 'it''s'.
    if (text.isNull())
        return "NULL";
    return '\'' + QString(text).replace('\'', "''") + '\'';
}

QString PlantDb::literal(const QDateTime& when) {
    if (!when.isValid())
        return "NULL";
    // The same wall-clock form as timestampText(), quoted for SQL text; an invalid value gives
    // NULL.
    return "'" + when.toString("yyyy-MM-dd HH:mm:ss") + "'";
}

} // namespace limsbridge::testing
