/*
 * Returns the write-as user when one is given, otherwise a fixed prefix joined to the product
 * name.
 */
#include "plantdb/AuditUser.h"

#include "VersionInfo.h"

namespace limsbridge {

QString AuditUserName(const QString& writeAsUser) {
    if (!writeAsUser.isEmpty())
        return writeAsUser;
    return QStringLiteral("VIA_K") + QString::fromUtf8(VersionInfo::ProductName);
}

} // namespace limsbridge
