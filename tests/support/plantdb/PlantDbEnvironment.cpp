/*
 * Sets up and tears down a substitute plant database for one test. The constructor points the
 * application at a temporary home, writes the password file there, builds the test's services,
 * installs the plant schema and grants its logins, then writes the connection settings of the
 * chosen dialect and route into the configuration. Setup failures are recorded with ADD_FAILURE
 * and construction goes on, so a test reports them as failures instead of stopping. The other
 * methods re-point those settings, add facilities, read the log back and run the collector reads
 * against the database.
 */
#include "support/plantdb/PlantDbEnvironment.h"

#include "core/AnsiCodePage.h"
#include "core/AppInfo.h"
#include "core/ConfigStore.h"
#include "core/TextLogger.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/VariableGatherer.h"
#include "platform/DbConnection.h"

#include <QFile>

#include <gtest/gtest.h>

namespace limsbridge::testing {

QByteArray encodePasswordLine(const QString& password) {
    return ConnectionManager::EncodePasswordLine(password);
}

PlantDbEnvironment::PlantDbEnvironment(int dbType) : PlantDbEnvironment(dbType, testServer()) {}

PlantDbEnvironment::PlantDbEnvironment(int dbType, const PgServer& server) : m_scratch(server) {
    App::setPath(m_home.path());
    // The password file lies in the home set on the line before; its single line is the encoded
    // test password ended by CRLF.
    QFile passwordFile(m_home.path() + "/tzpo.pzt");
    if (passwordFile.open(QIODevice::WriteOnly))
        passwordFile.write(encodePasswordLine(kPassword) + "\r\n");

    m_process = std::make_unique<TestProcess>(m_home.path());

    m_plant = std::make_unique<PlantDb>(m_scratch);
    if (!m_plant->install())
        ADD_FAILURE() << "installing the plant database failed: " << m_plant->lastError().toStdString();
    if (!m_plant->grantLogins(kPassword))
        ADD_FAILURE() << "granting logins failed: " << m_plant->lastError().toStdString();

    config().setItem("ZURIVARU\\ZURIVARU_CONNECTION_DBTYPE", QString::number(dbType));
    if (throughOdbc() && !m_plant->grantUpperCaseLogins(kPassword))
        ADD_FAILURE() << "granting logins failed: " << m_plant->lastError().toStdString();
    // m_dbType must be set before pointAt, which chooses the ODBC provider by it.
    m_dbType = dbType;
    pointAt(m_scratch.server().host, m_scratch.server().port);
    config().setItem("ZURIVARU\\ZURIVARU_CONNECTION_TIMEOUT", "10");
    config().setItem("ZURIVARU\\ZURIVARU_CONNECTION_COMMAND_TIMEOUT", "30");
}

PlantDbEnvironment::~PlantDbEnvironment() {
    // The plant database object is released before the home path is cleared and before the
    // remaining members are destroyed.
    m_plant.reset();
    App::setPath(QString());
}

void PlantDbEnvironment::pointAt(const QString& host, int port) {
    if (!throughOdbc()) {
        config().setItem("ZURIVARU\\ZURIVARU_CONNECTION_PROVIDER", "PostgreSQL");
        config().setItem("ZURIVARU\\ZURIVARU_CONNECTION_DATASOURCE",
                         host + ':' + QString::number(port) + '/' + m_scratch.name());
        return;
    }
    const QString reach = "Port=" + QString::number(port) + ";Database=" + m_scratch.name();
    // Any dbType other than 1 takes the SQL Server branch; only the Oracle form carries the host
    // in the customization, because its data source is the fixed name PLANTDB.
    if (m_dbType == 1) {
        config().setItem("ZURIVARU\\ZURIVARU_CONNECTION_PROVIDER", "OraOLEDB.Oracle");
        config().setItem("ZURIVARU\\ZURIVARU_CONNECTION_DATASOURCE", "PLANTDB");
        config().setItem("ZURIVARU\\ZURIVARU_CONNECTION_CUSTOMIZATIONS",
                         "Driver={PostgreSQL Unicode};Server=" + host + ";" + reach);
    } else {
        config().setItem("ZURIVARU\\ZURIVARU_CONNECTION_PROVIDER", "SQLNCLI11");
        config().setItem("ZURIVARU\\ZURIVARU_CONNECTION_DATASOURCE", host);
        config().setItem("ZURIVARU\\ZURIVARU_CONNECTION_CUSTOMIZATIONS",
                         "Driver={PostgreSQL Unicode};" + reach);
    }
}

void PlantDbEnvironment::pointAtNoServer() {
    pointAt("127.0.0.1", 1);
}

bool PlantDbEnvironment::throughOdbc() {
    const QByteArray value = qgetenv("LIMSBRIDGE_TEST_ODBC");
    // Unset, empty or exactly "0" gives false; any other value, even "00" or "false", gives true.
    return !value.isEmpty() && value != "0";
}

bool PlantDbEnvironment::addFacility(const QString& fileName, const QString& name) {
    // Stops at the first step that fails; upper-case logins are granted only on the ODBC route.
    return m_plant->addFacility(fileName, name) && m_plant->grantLogins(kPassword) &&
           (!throughOdbc() || m_plant->grantUpperCaseLogins(kPassword));
}

QStringList PlantDbEnvironment::logLines() const {
    QFile file(m_process->logger().currentFile());
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // mid(11) drops the 11-character "hh:mm:ss : " stamp; blank lines are skipped, and an
    // unreadable log gives an empty list.
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        lines << line.mid(11);
    return lines;
}

std::unique_ptr<VariableGatherer> PlantDbEnvironment::gatherCollector(int collector) {
    ConnectionManager manager(logger());
    if (!ConfigureConnectionManager(manager, config()))
        return nullptr;
    DbConnection root;
    manager.ConfigCnn4QORROOT(root);
    root.Open();
    auto gatherer = std::make_unique<VariableGatherer>(services(), config());
    // ReadZuriVARU is skipped when the collector's row cannot be read; a failure of either read
    // gives null.
    if (!gatherer->ReadAboutCollector(collector, root) || !gatherer->ReadZuriVARU(collector, root))
        return nullptr;
    return gatherer;
}

} // namespace limsbridge::testing
