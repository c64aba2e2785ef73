// Everything a test needs to run the program's own code against a substitute
// plant database: a scratch database with the plant schema installed, logins
// whose password sits in a password file of a temporary application home, and
// services of its own (logger, message boxes, configuration with every key
// registered) with the target connection settings pointing at that database.
#pragma once

#include "support/PgTestServer.h"
#include "support/PlantDb.h"
#include "support/plantdb/TestProcess.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace limsbridge {
class ConfigStore;
class VariableGatherer;
class TextLogger;
class MessageBoxHandler;
} // namespace limsbridge

namespace limsbridge::testing {

//! Writes the first line of a password file that carries the password.
QByteArray encodePasswordLine(const QString& password);

class PlantDbEnvironment {
public:
    //! The password of every plant-database login made by the tests.
    static constexpr const char* kPassword = "Plant#Test1";

    //! dbType 1 writes the Oracle dialect, 2 the SQL Server dialect. Call
    //! LB_REQUIRE_PG() before constructing one.
    //!
    //! With LIMSBRIDGE_TEST_ODBC set (to anything but 0), the program
    //! reaches the database through psqlODBC as the provider of its dialect
    //! sees it: dbType 2 as SQLNCLI11 with Data Source the server's host, and
    //! dbType 1 as OraOLEDB.Oracle with a net service name that psqlODBC
    //! ignores. The customization names the driver {PostgreSQL Unicode}, the
    //! port and the database (and for Oracle the server); every login also
    //! exists in upper case, as those providers send it. The schema is the
    //! catalog (SQL Server) or the login (Oracle), as on the PostgreSQL provider.
    explicit PlantDbEnvironment(int dbType = 2);
    //! The same on another server than the test server's.
    PlantDbEnvironment(int dbType, const PgServer& server);

    //! True when the tests reach the plant database through ODBC.
    static bool throughOdbc();

    //! Points the plant connection settings at another address of the test
    //! server (a relay in front of it), in the form of the route in use.
    void pointAt(const QString& host, int port);
    //! Points them at a port where no server listens.
    void pointAtNoServer();
    ~PlantDbEnvironment();

    PlantDb& plant() { return *m_plant; }
    ScratchDatabase& scratch() { return m_scratch; }
    Services& services() { return m_process->services(); }
    ConfigStore& config() { return m_process->config(); }
    TextLogger& logger() { return m_process->logger(); }
    QString home() const { return m_home.path(); }

    //! Adds a facility and makes its login (the login carries the test password).
    bool addFacility(const QString& fileName, const QString& name);

    //! Everything logged so far, with the "hh:mm:ss : " stamps removed.
    QStringList logLines() const;

    //! The variables linked to the collector, as the Import Selected workflow
    //! gathers them (the collector's row read first); null when that fails.
    std::unique_ptr<VariableGatherer> gatherCollector(int collector);

private:
    int m_dbType = 2;
    QTemporaryDir m_home;
    ScratchDatabase m_scratch;
    std::unique_ptr<PlantDb> m_plant;
    std::unique_ptr<TestProcess> m_process;
};

} // namespace limsbridge::testing
