// The lock that lets only one process of a run mode use an application home at
// a time: two services on one home would import everything twice and write
// every log line twice. The lock file names the holder's process; a lock left
// behind by a process that no longer runs is taken over.
#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace limsbridge {

class HomeLock {
public:
    enum class Result {
        Taken,         //!< this process holds the lock
        HeldElsewhere, //!< a running process holds it
        Unavailable,   //!< the lock file cannot be made (a home this process cannot write, a folder at its
                       //!< path)
    };

    //! The lock file of one run mode in a home: home + "/" + name + ".lock".
    HomeLock(const QString& home, const QString& name);
    ~HomeLock();
    HomeLock(const HomeLock&) = delete;
    HomeLock& operator=(const HomeLock&) = delete;

    Result tryLock();
    QString path() const { return m_path; }
    //! The process id the lock file names, when it could be read; 0 otherwise.
    qint64 holderPid() const;
    //! Why the lock file could not be made (Unavailable).
    QString errorText() const;

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_folderInTheWay = false;
};

} // namespace limsbridge
