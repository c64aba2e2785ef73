#include "support/PrivateCluster.h"

#include <QProcess>

namespace limsbridge::testing {

PrivateCluster::PrivateCluster() {
    QString output;
    if (!m_folder.isValid())
        m_error = "no temporary folder: " + m_folder.errorString();
    else if (runScript({"start", m_folder.path()}, &output))
        m_server = parseServer(output.trimmed());
}

PrivateCluster::~PrivateCluster() {
    if (m_folder.isValid())
        runScript({"stop", m_folder.path()});
}

bool PrivateCluster::restart(Shutdown mode) {
    return runScript({"restart", m_folder.path(), mode == Shutdown::Fast ? "fast" : "immediate"});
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
