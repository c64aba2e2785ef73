/*
 * Reads the test server from a libpq-style string and gives each ScratchDatabase a database of its
 * own: the constructor connects to postgres under a temporary connection name to create a randomly
 * named database, then keeps a named connection to it open for exec() and reconnect(); the
 * destructor closes that connection and drops the database. Failures during construction are
 * reported with ADD_FAILURE and do not stop it.
 */
#include "support/PgTestServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace limsbridge::testing {

PgServer parseServer(const QString& spec) {
    PgServer server;
    // Each space-separated part is split at its first '=', so values hold no spaces or quoting;
    // parts without '=' and keys such as dbname are ignored. For host=db port=5433 user=pg this
    // gives host db, port 5433, user pg and available.
    for (const QString& part : spec.split(' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf('=');
        if (eq < 0)
            continue;
        const QString key = part.left(eq);
        const QString value = part.mid(eq + 1);
        if (key == "host")
            server.host = value;
        else if (key == "port")
            server.port = value.toInt();
        else if (key == "user")
            server.user = value;
        else if (key == "password")
            server.password = value;
    }
    // An empty or missing host leaves the server unavailable, whatever else is set.
    server.available = !server.host.isEmpty();
    return server;
}

PgServer testServer() {
    return parseServer(qEnvironmentVariable("LIMSBRIDGE_TEST_PG"));
}

namespace {

QSqlDatabase openAs(const PgServer& server, const QString& database, const QString& connection) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connection);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.user);
    db.setPassword(server.password);
    db.setDatabaseName(database);
    // The open result is not returned; callers check isOpen().
    db.open();
    return db;
}

} // namespace

ScratchDatabase::ScratchDatabase() : ScratchDatabase(testServer()) {}

ScratchDatabase::ScratchDatabase(const PgServer& server) : m_server(server) {
    if (!m_server.available)
        return;
    // The first 16 of the 32 lowercase hex digits, so the name stays valid unquoted, as the SQL
    // below uses it bare.
    m_name = "lbtest_" + QUuid::createUuid().toString(QUuid::Id128).left(16);
    const QString admin = "admin_" + m_name;
    {
        QSqlDatabase db = openAs(m_server, "postgres", admin);
        if (!db.isOpen()) {
            ADD_FAILURE() << "cannot reach the test server: " << db.lastError().text().toStdString();
        } else {
            QSqlQuery query(db);
            if (!query.exec("CREATE DATABASE " + m_name))
                ADD_FAILURE() << query.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(admin);
    m_connection = "scratch_" + m_name;
    QSqlDatabase db = openAs(m_server, m_name, m_connection);
    if (!db.isOpen())
        ADD_FAILURE() << "cannot open " << m_name.toStdString() << ": "
                      << db.lastError().text().toStdString();
}

ScratchDatabase::~ScratchDatabase() {
    if (!m_server.available)
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    const QString admin = "drop_" + m_name;
    {
        QSqlDatabase db = openAs(m_server, "postgres", admin);
        QSqlQuery query(db);
        // WITH (FORCE) ends sessions still connected that would otherwise block the drop.
        query.exec("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
    }
    QSqlDatabase::removeDatabase(admin);
}

QString ScratchDatabase::dataSource() const {
    return m_server.host + ":" + QString::number(m_server.port) + "/" + m_name;
}

QString ScratchDatabase::connectionName() const {
    return m_connection;
}

bool ScratchDatabase::reconnect() const {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // Closing first makes open() start a new session instead of keeping one the server ended.
    db.close();
    return db.open();
}

void ScratchDatabase::exec(const QString& sql) const {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(sql))
        ADD_FAILURE() << "SQL failed: " << query.lastError().text().toStdString() << "\n"
                      << sql.toStdString();
}

bool ScratchDatabase::runPsqlFile(const QString& path, QString* output) const {
    QProcess psql;
    psql.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{"-X", "-q",          "-v", "ON_ERROR_STOP=1",
                     "-h", m_server.host, "-p", QString::number(m_server.port),
                     "-U", m_server.user, "-d", m_name,
                     "-f", path};
    psql.start("psql", args);
    // Waits up to 300000 ms, five minutes; the output is read whether or not psql succeeded.
    psql.waitForFinished(300000);
    if (output)
        *output = QString::fromUtf8(psql.readAll());
    return psql.exitStatus() == QProcess::NormalExit && psql.exitCode() == 0;
}

} // namespace limsbridge::testing
