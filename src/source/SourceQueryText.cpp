/*
 * Builds the database-kind-dependent SQL text: an OLE DB connection string from the connection
 * settings, and date literals for the query's range. It also substitutes those literals for #SD#
 * and #ED#. Every builder switches on the same kind constants and returns empty text for a kind it
 * does not know.
 */
#include "source/SourceQueryText.h"

#include "VersionInfo.h"
#include "platform/DbConnectionString.h"

#include <QLocale>

namespace limsbridge::SourceQueryText {

namespace {

// The laboratory servers read English month names and AM/PM; the machine's own
// locale must not leak into the SQL text.
const QLocale& englishLocale() {
    // Built once on first use and shared by every later call.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// HH gives a 24-hour clock, so no AM/PM marker is needed in the SQL Server and Access literals.
QString isoText(const QDateTime& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

QString BuildSourceConnectionString(qint16 kind, const QString& providerSetting, const QString& sourceSetting,
                                    const QString& nameSetting, const QString& userSetting,
                                    const QString& passwordSetting, const QString& customization) {
    // Each setting is one value whatever it holds; only the customization
    // adds keys, as it is meant to.
    const auto quoted = DbConnectionString::quotedValue;
    const QString provider = quoted(providerSetting);
    const QString source = quoted(sourceSetting);
    const QString name = quoted(nameSetting);
    const QString user = quoted(userSetting);
    const QString password = quoted(passwordSetting);
    const QString tail =
        "OLE DB Services =-2;Application Name=" + QString::fromUtf8(VersionInfo::ProductName) + ";" +
        customization;
    switch (kind) {
    case kOracle:
        // This kind has no catalog key, so the name setting goes unused here.
        return "Provider=" + provider + ";Persist Security Info=False;Data Source=" + source +
               ";User ID=" + user + ";Password=" + password + ";" + tail;
    case kSqlServer:
        return "Provider=" + provider + ";Persist Security Info=False;Data Source=" + source +
               ";Initial Catalog=" + name + ";User ID=" + user + ";Password=" + password + ";" + tail;
    case kAccess:
        // Here the name setting fills the system database key. This branch appends only the
        // customization, without the OLE DB Services and Application Name tail the other two kinds
        // get.
        return "Provider=" + provider + ";Data Source=" + source + ";Jet OLEDB:System Database=" + name +
               ";User Id=" + user + ";Password=" + password + ";" + customization;
    default:
        return QString();
    }
}

QString OracleDateLiteral(const QDateTime& date) {
    // The text must match the Oracle format mask field for field. A time of 14:07:09 becomes
    // 02:07:09 PM, and the month is an English abbreviation.
    return " TO_DATE('" + englishLocale().toString(date, QStringLiteral("dd-MMM-yyyy hh:mm:ss AP")) +
           "', 'dd-Mon-yyyy HH:MI:SS AM') ";
}

QString SqlServerDateLiteral(const QDateTime& date) {
    return '\'' + isoText(date) + '\'';
}

QString AccessDateLiteral(const QDateTime& date) {
    return '#' + isoText(date) + '#';
}

QString DateLiteral(qint16 kind, const QDateTime& date) {
    switch (kind) {
    case kOracle:
        return OracleDateLiteral(date);
    case kSqlServer:
        return SqlServerDateLiteral(date);
    case kAccess:
        return AccessDateLiteral(date);
    // An unknown kind yields empty text, which removes the placeholder from the query entirely.
    default:
        return QString();
    }
}

QString ReplaceDatePlaceholders(const QString& query, const QString& startLiteral,
                                const QString& endLiteral) {
    QString text = query;
    // Every occurrence is replaced, but only in exact upper case; a lower-case #sd# stays in the
    // query.
    text.replace(QStringLiteral("#SD#"), startLiteral, Qt::CaseSensitive);
    text.replace(QStringLiteral("#ED#"), endLiteral, Qt::CaseSensitive);
    return text;
}

} // namespace limsbridge::SourceQueryText
