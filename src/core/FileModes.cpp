#include "core/FileModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace limsbridge::FileModes {

namespace {

constexpr QFileDevice::Permissions kReadableByGroup = QFileDevice::ReadGroup;
constexpr QFileDevice::Permissions kReadableByOthers = QFileDevice::ReadOther;
constexpr mode_t kSharedLogFolder = S_ISGID | S_IRWXU | S_IRWXG;
constexpr mode_t kPrivateLogFolder = S_IRWXU | S_IRGRP | S_IXGRP;

int digit(QFileDevice::Permissions permissions, QFileDevice::Permission read, QFileDevice::Permission write,
          QFileDevice::Permission execute) {
    return (permissions.testFlag(read) ? 4 : 0) + (permissions.testFlag(write) ? 2 : 0) +
           (permissions.testFlag(execute) ? 1 : 0);
}

bool statOf(const QString& path, struct stat& info) {
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Gives a file or folder this user owns the mode newMode computes from its
// state. Only the owner (or root) may change a mode; an entry of another
// operator is that operator's to fix, so it is skipped without a word. The
// entry is opened without following a link and changed through that handle:
// in a shared home another member could put a link where a path was looked
// at, and a mode meant for the home would then land on the link's target.
void changeOwnMode(const QString& path, const std::function<mode_t(const struct stat&)>& newMode) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
        (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
        const mode_t wanted = newMode(info);
        if (wanted != (info.st_mode & 07777))
            ::fchmod(fd, wanted);
    }
    ::close(fd);
}

void closeFileToOthers(const QString& path) {
    changeOwnMode(path, [](const struct stat& info) { return mode_t(info.st_mode & 07770); });
}

} // namespace

QString octal(QFileDevice::Permissions permissions) {
    using P = QFileDevice;
    return QStringLiteral("0%1%2%3")
        .arg(digit(permissions, P::ReadOwner, P::WriteOwner, P::ExeOwner))
        .arg(digit(permissions, P::ReadGroup, P::WriteGroup, P::ExeGroup))
        .arg(digit(permissions, P::ReadOther, P::WriteOther, P::ExeOther));
}

QString modeText(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    return QStringLiteral("%1").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

bool isSharedFolder(const QString& folder) {
    struct stat info {};
    return ::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           (info.st_mode & S_ISGID);
}

QFileDevice::Permissions secretFileMode(const QString& folder) {
    return isSharedFolder(folder) ? OwnerAndGroup : OwnerOnly;
}

bool writeSecretFile(const QString& path, const QByteArray& data, QString& error) {
    const QFileDevice::Permissions mode = secretFileMode(QFileInfo(path).absolutePath());
    QFile file(path);
    // The mode given to open only applies to a new file and the umask still
    // takes bits from it; setting it again covers an existing file.
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate, mode) &&
                    file.setPermissions(mode) && file.write(data) == data.size() && file.flush();
    if (!ok)
        error = file.errorString();
    return ok;
}

bool prepareLogFolder(const QString& home, const QString& folder) {
    const mode_t wanted = isSharedFolder(home) ? kSharedLogFolder : kPrivateLogFolder;
    // One level only: a missing parent is a configuration mistake we do not paper over.
    QDir().mkdir(folder);
    struct stat info {};
    if (!statOf(folder, info) || !S_ISDIR(info.st_mode))
        return false;
    // A new folder gets its mode; one an earlier version made keeps its
    // contents, but not its old mode.
    changeOwnMode(folder, [wanted](const struct stat& entry) {
        return S_ISDIR(entry.st_mode) ? wanted : mode_t(entry.st_mode & 07777);
    });
    return true;
}

void closeToOthers(const QStringList& files, const QString& logFolder) {
    for (const QString& file : files)
        closeFileToOthers(file);
    const QDir dir(logFolder);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        closeFileToOthers(dir.filePath(name));
}

void shareSecretsWithGroup(const QStringList& files) {
    for (const QString& file : files) {
        if (!isSharedFolder(QFileInfo(file).absolutePath()))
            continue;
        changeOwnMode(file, [](const struct stat& info) {
            return S_ISREG(info.st_mode) ? mode_t(0660) : mode_t(info.st_mode & 07777);
        });
    }
}

QString exposedFileWarning(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return QString();
    const QFileDevice::Permissions permissions = info.permissions();
    const QFileDevice::Permissions exposing =
        isSharedFolder(info.absolutePath()) ? kReadableByOthers : kReadableByGroup | kReadableByOthers;
    if (!(permissions & exposing))
        return QString();
    if (isSharedFolder(info.absolutePath()))
        return "WARNING: " + path + " has mode " + octal(permissions) +
               " and is readable by others, but it holds passwords. Restrict it with: chmod 660 " + path;
    return "WARNING: " + path + " has mode " + octal(permissions) +
           " and is readable by group or others, but it holds passwords. Restrict it with: chmod 600 " + path;
}

} // namespace limsbridge::FileModes
