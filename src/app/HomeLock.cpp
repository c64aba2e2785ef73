#include "app/HomeLock.h"

#include <QFileInfo>
#include <QLockFile>

namespace limsbridge {

HomeLock::HomeLock(const QString& home, const QString& name)
    : m_path(home + "/" + name + ".lock"), m_lock(std::make_unique<QLockFile>(m_path)) {
    // A service runs for months: only a holder that no longer runs makes the
    // lock stale, never the lock file's age. (Where the file system offers no
    // flock, QLockFile would otherwise take a lock older than 30 s from a
    // holder that still runs.)
    m_lock->setStaleLockTime(0);
}

HomeLock::~HomeLock() = default;

HomeLock::Result HomeLock::tryLock() {
    m_folderInTheWay = false;
    if (m_lock->tryLock(0))
        return Result::Taken;
    if (m_lock->error() != QLockFile::LockFailedError)
        return Result::Unavailable;
    // QLockFile takes anything at the path for a lock someone holds; a folder
    // there is no holder, only something that keeps the lock from being made.
    if (QFileInfo(m_path).isDir()) {
        m_folderInTheWay = true;
        return Result::Unavailable;
    }
    return Result::HeldElsewhere;
}

qint64 HomeLock::holderPid() const {
    qint64 pid = 0;
    QString hostname;
    QString appname;
    if (!m_lock->getLockInfo(&pid, &hostname, &appname))
        return 0;
    return pid;
}

QString HomeLock::errorText() const {
    if (m_folderInTheWay)
        return QStringLiteral("a folder stands in its place");
    switch (m_lock->error()) {
    case QLockFile::PermissionError:
        return QStringLiteral("permission denied in ") + QFileInfo(m_path).absolutePath();
    case QLockFile::NoError:
    case QLockFile::LockFailedError:
        return QString();
    case QLockFile::UnknownError:
        break;
    }
    return QStringLiteral("the lock file cannot be created");
}

} // namespace limsbridge
