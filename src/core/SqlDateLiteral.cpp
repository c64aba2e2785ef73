#include "core/SqlDateLiteral.h"

#include <QLocale>

namespace limsbridge {

QString SqlDateLiteral(const QDateTime& d, SqlDialect dialect) {
    switch (dialect) {
    case SqlDialect::Oracle: {
        // The database parses the month name and AM/PM in English, so the
        // text must not follow the host's locale.
        static const QLocale english(QLocale::English, QLocale::UnitedStates);
        return "TO_DATE('" + english.toString(d, QStringLiteral("dd-MMM-yyyy hh:mm:ss AP")) +
               "','dd-Mon-yyyy HH:MI:SS AM')";
    }
    case SqlDialect::SqlServer:
        return "'" + d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + "'";
    default:
        return QString();
    }
}

} // namespace limsbridge
