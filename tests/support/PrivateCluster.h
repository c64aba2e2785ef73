// A PostgreSQL cluster of one test's own, started by scripts/pg-cluster in a
// temporary folder and stopped with it, for tests that restart or stop the
// server: the clusters that other tests share must stay up meanwhile.
#pragma once

#include "support/PgTestServer.h"

#include <QString>
#include <QTemporaryDir>

namespace limsbridge::testing {

class PrivateCluster {
public:
    //! How the server ends before it starts again.
    enum class Shutdown {
        Fast,      //!< every session is ended and what it had open rolled back
        Immediate, //!< at once, as in a crash; the start recovers from the log
    };

    //! Starts the cluster; server().available is false when that failed (see error()).
    PrivateCluster();
    ~PrivateCluster();
    PrivateCluster(const PrivateCluster&) = delete;
    PrivateCluster& operator=(const PrivateCluster&) = delete;

    const PgServer& server() const { return m_server; }
    //! What the script said when it failed.
    const QString& error() const { return m_error; }
    //! Ends the server and starts it again on the same port; returns once it
    //! accepts connections again, false (see error()) when it did not.
    bool restart(Shutdown mode);

private:
    bool runScript(const QStringList& arguments, QString* output = nullptr);

    QTemporaryDir m_folder;
    //! The folder of the cluster that started, inside m_folder.
    QString m_cluster;
    PgServer m_server;
    QString m_error;
};

} // namespace limsbridge::testing
