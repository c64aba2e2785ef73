#include "core/FileModes.h"

#include <QFile>
#include <QFileInfo>

namespace limsbridge::FileModes {

namespace {

constexpr QFileDevice::Permissions kReadableByOthers = QFileDevice::ReadGroup | QFileDevice::ReadOther;

int digit(QFileDevice::Permissions permissions, QFileDevice::Permission read, QFileDevice::Permission write,
          QFileDevice::Permission execute) {
    return (permissions.testFlag(read) ? 4 : 0) + (permissions.testFlag(write) ? 2 : 0) +
           (permissions.testFlag(execute) ? 1 : 0);
}

} // namespace

QString octal(QFileDevice::Permissions permissions) {
    using P = QFileDevice;
    return QStringLiteral("0%1%2%3")
        .arg(digit(permissions, P::ReadOwner, P::WriteOwner, P::ExeOwner))
        .arg(digit(permissions, P::ReadGroup, P::WriteGroup, P::ExeGroup))
        .arg(digit(permissions, P::ReadOther, P::WriteOther, P::ExeOther));
}

bool writeOwnerOnlyFile(const QString& path, const QByteArray& data, QString& error) {
    QFile file(path);
    // The mode given to open only applies to a new file and the umask still
    // takes bits from it; setting it again covers an existing file.
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate, OwnerOnly) &&
                    file.setPermissions(OwnerOnly) && file.write(data) == data.size() && file.flush();
    if (!ok)
        error = file.errorString();
    return ok;
}

QString exposedFileWarning(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return QString();
    const QFileDevice::Permissions permissions = info.permissions();
    if (!(permissions & kReadableByOthers))
        return QString();
    return "WARNING: " + path + " has mode " + octal(permissions) +
           " and is readable by group or others, but it holds passwords. Restrict it with: chmod 600 " + path;
}

} // namespace limsbridge::FileModes
