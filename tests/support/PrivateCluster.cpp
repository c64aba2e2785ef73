#include "support/PrivateCluster.h"

#include <QFile>
#include <QProcess>

namespace limsbridge::testing {

PrivateCluster::PrivateCluster() {
    if (!m_folder.isValid()) {
        m_error = "no temporary folder: " + m_folder.errorString();
        return;
    }
    // The server runs as another user where the tests run as root, and must
    // reach its folder inside this one.
    QFile::setPermissions(m_folder.path(), QFile::permissions(m_folder.path()) | QFileDevice::ExeOther);
    // The script takes the first port where nothing listens; a cluster that
    // another test starts at the same moment may take it first, and then
    // this one fails to start. It tries again, on a port found afresh.
    for (int attempt = 1; attempt <= 5 && !m_server.available; ++attempt) {
        if (!m_cluster.isEmpty())
            runScript({"stop", m_cluster});
        m_cluster = m_folder.filePath("attempt-" + QString::number(attempt));
        QString output;
        if (runScript({"start", m_cluster}, &output))
            m_server = parseServer(output.trimmed());
    }
}

PrivateCluster::~PrivateCluster() {
    if (!m_cluster.isEmpty())
        runScript({"stop", m_cluster});
}

bool PrivateCluster::restart(Shutdown mode) {
    return runScript({"restart", m_cluster, mode == Shutdown::Fast ? "fast" : "immediate"});
}

bool PrivateCluster::runScript(const QStringList& arguments, QString* output) {
    QProcess script;
    script.start(QStringLiteral(LIMSBRIDGE_SCRIPTS_DIR "/pg-cluster"), arguments);
    const bool finished = script.waitForFinished(120000);
    if (output)
        *output = QString::fromUtf8(script.readAllStandardOutput());
    if (finished && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0)
        return true;
    if (!finished)
        script.kill();
    m_error = "scripts/pg-cluster " + arguments.first() +
              " failed: " + QString::fromUtf8(script.readAllStandardError()).trimmed();
    return false;
}

} // namespace limsbridge::testing
