#include "core/AppInfo.h"

#include "VersionInfo.h"

#include <QCoreApplication>
#include <QDir>

namespace limsbridge::App {

namespace {
// The home a test sets in place of the environment's; empty: none.
QString& homeOverride() {
    static QString path;
    return path;
}
} // namespace

QString HomeFor(const QString& environmentHome, const QString& programFolder,
                const QString& installedBinFolder, const QString& installedHome) {
    QString home = environmentHome;
    if (home.isEmpty()) {
        const bool installed = !installedBinFolder.isEmpty() &&
                               QDir::cleanPath(programFolder) == QDir::cleanPath(installedBinFolder);
        home = installed ? installedHome : programFolder;
    }
    home = QDir::cleanPath(QDir(home).absolutePath());
    while (home.size() > 1 && home.endsWith('/'))
        home.chop(1);
    return home;
}

QString InstalledHome() {
    return QStringLiteral(LIMSBRIDGE_INSTALLED_HOME);
}

QString Path() {
    if (!homeOverride().isEmpty())
        return homeOverride();
    // applicationDirPath follows /proc/self/exe, so a program started through
    // a link such as /usr/bin/limsbridge is still seen in its install prefix.
    const QString programFolder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return HomeFor(qEnvironmentVariable("LIMSBRIDGE_HOME"), programFolder,
                   QStringLiteral(LIMSBRIDGE_INSTALLED_BIN_DIR), InstalledHome());
}

QString DisplayName() {
    return QString::fromUtf8(VersionInfo::Title);
}

QString EXEName() {
    return QStringLiteral("limsbridge");
}

void setPath(const QString& path) {
    homeOverride() = path;
}

} // namespace limsbridge::App
