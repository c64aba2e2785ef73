/*
 * Holds the plant database's connection settings and password and turns them into connection
 * strings for the root schema or a facility schema. The constructor takes the password from a
 * scrambled file, looked for first in the program folder's parent and then in the program folder,
 * or else uses a built-in one. Init or ConfigureConnectionManager then stores the settings.
 * BuildConnectionString joins settings and password; when replacement is on, a facility's data
 * source comes from the table that RefreshDsHASH loads over a root connection, so that call must
 * come first. configure hands the string and the timeouts to a DbConnection.
 */
#include "plantdb/ConnectionManager.h"

#include "VersionInfo.h"
#include "core/AnsiCodePage.h"
#include "core/AppInfo.h"
#include "core/ConfigStore.h"
#include "core/FileModes.h"
#include "core/TextConversions.h"
#include "core/TextLogger.h"
#include "platform/DbConnection.h"
#include "platform/DbConnectionString.h"
#include "platform/DbRecordset.h"
#include "platform/DbValue.h"
#include "platform/RaisedError.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace limsbridge {

namespace {

// The constructor looks for this name in both candidate folders.
const QString kPasswordFileName = QStringLiteral("tzpo.pzt");

// The password used when no password file exists, assembled from pieces so
// that it does not stand in the binary as one word.
QString builtInPassword() {
    const QChar pieces[] = {u'v', u'e', u'l', u'o', u'x'};
    QString password;
    for (QChar piece : pieces)
        password += piece;
    return password;
}

// Everything before the last '/': "/opt/app/bin" gives "/opt/app", and a path without '/' comes
// back whole.
QString parentFolder(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.left(slash);
}

// A blank path is false before the file system is asked, and a folder of that name is false too.
bool fileExists(const QString& path) {
    const QString trimmed = path.trimmed();
    return !trimmed.isEmpty() && QFileInfo(trimmed).isFile();
}

[[noreturn]] void typeMismatch() {
    throw RaisedError(13, QStringLiteral("Type mismatch"));
}

// A text that TextConversions::CInt cannot convert raises error 13 through typeMismatch.
qint16 toInteger16(const QString& text) {
    const auto value = TextConversions::CInt(text);
    if (!value)
        typeMismatch();
    return *value;
}

qint32 toInteger32(const QString& text) {
    const auto value = TextConversions::ToDouble(text);
    if (!value)
        typeMismatch();
    // Rounds half-way values to even under the default rounding mode, so "2.5" gives 2 and "3.5"
    // gives 4; "2147483648" falls outside qint32 and raises error 6.
    const double rounded = std::nearbyint(*value);
    if (rounded < std::numeric_limits<qint32>::min() || rounded > std::numeric_limits<qint32>::max())
        throw RaisedError(6, QStringLiteral("Overflow"));
    return qint32(rounded);
}

} // namespace

ConnectionManager::ConnectionManager(TextLogger& log) {
    const QString home = App::Path();
    // A password file in the parent folder serves several installations; one
    // in the home folder serves this one. The file found is the file read.
    const QString candidates[] = {parentFolder(home) + "/" + kPasswordFileName,
                                  home + "/" + kPasswordFileName};
    for (const QString& candidate : candidates) {
        if (fileExists(candidate)) {
            // An unreadable file gives an empty password (see GetPwdFromFile), and the search
            // stops here without falling back to the built-in one.
            m_password = GetPwdFromFile(candidate, log);
            return;
        }
    }
    m_password = builtInPassword();
    m_databaseType = 1;
    m_persistSecurityInfo = false;
    m_templateString.clear();
}

// Takes one carried byte every six, starting at index 31, and subtracts a shift that cycles 2, 3,
// 4, 5, 6, 1, 2, and so on. The loop stops when the position plus 55 reaches the length, so a line
// of 32 + 6n + 55 bytes yields n characters. For example, 105 bytes give 3 characters, read at
// indexes 31, 37 and 43 with shifts 2, 3 and 4.
QString ConnectionManager::DecodePasswordLine(const QByteArray& line) {
    QByteArray result;
    int shift = 2;
    for (qsizetype position = 32; position + 55 < line.size(); position += 6) {
        result += char(static_cast<unsigned char>(line[position - 1]) - shift);
        shift = shift == 6 ? 1 : shift + 1;
    }
    return Ansi::toUnicode(result);
}

// Mirrors DecodePasswordLine: each ANSI byte of the password is raised by the same cycling shift
// and stored at index 31 + 6i, so decoding the line gives the password back.
QByteArray ConnectionManager::EncodePasswordLine(const QString& password) {
    const QByteArray clear = Ansi::fromUnicode(password);
    // Carried characters sit at 32, 38, 44, ... and the line must run 55
    // characters past the last one.
    QByteArray line(32 + 6 * clear.size() + 55, 'Q');
    // The filler runs A, H, O, V, C and on, each letter seven on from the last modulo 26; the loop
    // below then overwrites the carried positions.
    for (qsizetype i = 0; i < line.size(); ++i)
        line[i] = char('A' + (i * 7) % 26);
    int shift = 2;
    for (qsizetype i = 0; i < clear.size(); ++i) {
        line[31 + 6 * i] = char(static_cast<unsigned char>(clear[i]) + shift);
        shift = shift == 6 ? 1 : shift + 1;
    }
    return line;
}

bool ConnectionManager::WritePasswordFile(const QString& path, const QString& password, QString& error) {
    return FileModes::writeSecretFile(path, EncodePasswordLine(password) + "\r\n", error);
}

// Only the first line counts. Its trailing CR and LF are chopped so that DecodePasswordLine's
// length rule sees just the encoded bytes, and a file that cannot be opened is logged and gives an
// empty password.
QString ConnectionManager::GetPwdFromFile(const QString& path, TextLogger& log) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        log.WriteLog("Error '" + file.errorString() + "' occured in GetPwdFromFile", 0);
        return QString();
    }
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return DecodePasswordLine(line);
}

bool ConnectionManager::Init(qint16 databaseType, const QString& provider, const QString& dataSource,
                             const QString& customization, bool persistSecurityInfo, qint32 connectionTimeout,
                             qint32 commandTimeout) {
    // Every check comes before any assignment, so a rejected call leaves all members as they were.
    if (databaseType != 1 && databaseType != 2)
        return false;
    const QString trimmedProvider = provider.trimmed();
    const QString trimmedSource = dataSource.trimmed();
    if (trimmedProvider.isEmpty() || trimmedSource.isEmpty())
        return false;
    m_databaseType = databaseType;
    m_dataSource = trimmedSource;
    m_provider = trimmedProvider;
    m_customization = customization.trimmed();
    m_connectionTimeout = connectionTimeout;
    m_commandTimeout = commandTimeout;
    m_persistSecurityInfo = persistSecurityInfo;
    return true;
}

// Any RaisedError from Item gives an empty text, which BuildConnectionString then uses as the data
// source.
QString ConnectionManager::LookupFacilityDataSource(const QString& facility) const {
    try {
        return m_dataSourceOverrides.Item(facility);
    } catch (const RaisedError&) {
        return QString();
    }
}

// For type 1 and user "plant7" the order is Provider, Persist Security Info, Data Source, User
// ID=PLANT7, Password, then OLE DB Services, Application Name and the customization, with the
// provider, source, schema and password each quoted. Type 2 puts the schema in Initial Catalog and
// always logs in as QORDBA. Any other type returns an empty text and leaves the template
// unchanged.
QString ConnectionManager::BuildConnectionString(const QString& user) {
    // Every setting is one value whatever it holds: a ';' in a password must
    // not end it and add a key of its own.
    const auto quoted = DbConnectionString::quotedValue;
    const QString schema = quoted(user.toUpper());
    const QString password = quoted(m_password);
    QString dataSource = m_dataSource;
    // The root schema always uses the configured data source. Any other user gets its facility's
    // data source, looked up by the upper-cased name, when replacement is on.
    if (user.toUpper() != QLatin1String("QORROOT") && m_dataSourceReplace)
        dataSource = LookupFacilityDataSource(user.toUpper());
    dataSource = quoted(dataSource);
    const QString psi = m_persistSecurityInfo ? QStringLiteral("Persist Security Info=True")
                                              : QStringLiteral("Persist Security Info=False");
    const QString tail =
        ";OLE DB Services =-2;Application Name=" + QString::fromUtf8(VersionInfo::ProductName) + ";" +
        m_customization;
    const QString provider = "Provider=" + quoted(m_provider) + ";";
    switch (m_databaseType) {
    case 1:
        // The template puts Data Source before Persist Security Info, unlike the real string, with
        // @@@ in place of the schema and ### in place of the password.
        m_templateString =
            provider + "Data Source=" + dataSource + ";" + psi + ";User ID=@@@;Password=###" + tail;
        return provider + psi + ";Data Source=" + dataSource + ";User ID=" + schema +
               ";Password=" + password + tail;
    case 2:
        m_templateString = provider + "Data Source=" + dataSource + ";" + psi +
                           ";Initial Catalog=@@@;User ID=QORDBA;Password=###" + tail;
        return provider + psi + ";Data Source=" + dataSource + ";Initial Catalog=" + schema +
               ";User ID=QORDBA;Password=" + password + tail;
    default:
        return QString();
    }
}

// The steps run in order, and a RaisedError stops the rest: a failing connection string, for one,
// leaves both timeouts unset.
void ConnectionManager::configure(DbConnection& connection, const QString& user) {
    try {
        connection.setCursorLocation(DbConnection::CursorLocation::Client);
        // Types 1 and 2 are cast straight to SqlDialect, and for any other type the dialect is
        // left as it was.
        if (m_databaseType == 1 || m_databaseType == 2)
            connection.setDialect(static_cast<SqlDialect>(m_databaseType));
        connection.setConnectionString(BuildConnectionString(user));
        connection.setCommandTimeout(m_commandTimeout);
        connection.setConnectionTimeout(m_connectionTimeout);
    } catch (const RaisedError&) {
        // The connection stays partly configured; opening it reports the failure.
    }
}

void ConnectionManager::ConfigCnn4QORROOT(DbConnection& connection) {
    configure(connection, QStringLiteral("QORROOT"));
}

// Only blanks go here; BuildConnectionString upper-cases the name to match the upper-cased keys
// that RefreshDsHASH stores.
void ConnectionManager::ConfigCnn4FACILITY(DbConnection& connection, const QString& facility) {
    configure(connection, facility.trimmed());
}

bool ConnectionManager::RefreshDsHASH(DbConnection& rootConnection) {
    // With replacement off the table is left untouched and the call reports success.
    if (!m_dataSourceReplace)
        return true;
    try {
        DbRecordset rows("select filename, directory from facility order by lower(filename)", rootConnection);
        // The old table is dropped before the count is checked, so an empty facility table leaves
        // no overrides.
        m_dataSourceOverrides = HashTable<QString>();
        if (rows.RecordCount() == 0)
            return true;
        m_dataSourceOverrides.SetSize(2 * qint32(rows.RecordCount()), 0, 0);
        for (; !rows.Eof(); rows.MoveNext()) {
            // Keys are upper-cased filenames, the form BuildConnectionString looks up, and
            // directories are trimmed.
            m_dataSourceOverrides.Add(DbValue::textOf(rows.Field("filename")).toUpper(),
                                      DbValue::textOf(rows.Field("directory")).trimmed());
        }
        return true;
    } catch (const RaisedError&) {
        return false;
    }
}

// Reads six settings under ZURIVARU. The type raises error 13 for a non-number and the timeouts
// raise 13 or 6 (see toInteger32), all before Init, so the manager changes only when every number
// converts and Init accepts them. Persist Security Info is always passed as false.
bool ConfigureConnectionManager(ConnectionManager& manager, const ConfigStore& settings) {
    const qint16 type = toInteger16(settings.item("ZURIVARU\\ZURIVARU_CONNECTION_DBTYPE"));
    const QString provider = settings.item("ZURIVARU\\ZURIVARU_CONNECTION_PROVIDER");
    const QString dataSource = settings.item("ZURIVARU\\ZURIVARU_CONNECTION_DATASOURCE");
    const QString customization = settings.item("ZURIVARU\\ZURIVARU_CONNECTION_CUSTOMIZATIONS");
    const qint32 connectionTimeout = toInteger32(settings.item("ZURIVARU\\ZURIVARU_CONNECTION_TIMEOUT"));
    const qint32 commandTimeout = toInteger32(settings.item("ZURIVARU\\ZURIVARU_CONNECTION_COMMAND_TIMEOUT"));
    const bool result =
        manager.Init(type, provider, dataSource, customization, false, connectionTimeout, commandTimeout);
    return result;
}

} // namespace limsbridge
