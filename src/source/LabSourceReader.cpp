#include "source/LabSourceReader.h"

#include "core/ConfigStore.h"
#include "core/Services.h"
#include "core/TextConversions.h"
#include "platform/DbConnection.h"
#include "platform/RaisedError.h"
#include "source/LabResult.h"
#include "source/MatchingSettings.h"
#include "source/SourceQueryText.h"

#include <QCoreApplication>

#include <exception>

namespace limsbridge {

namespace {

QString configItem(const ConfigStore& settings, const char* key) {
    return settings.item(QString::fromLatin1(key));
}

// A time-out as a 16-bit number of seconds; text that is no such number keeps
// the driver's default rather than failing the connection for a typing error.
int timeoutSeconds(const ConfigStore& settings, const char* key, int fallback) {
    const std::optional<qint16> seconds = TextConversions::CInt(configItem(settings, key));
    return seconds ? int(*seconds) : fallback;
}

SqlDialect dialectOf(qint16 kind) {
    switch (kind) {
    case SourceQueryText::kOracle:
        return SqlDialect::Oracle;
    case SourceQueryText::kAccess:
        return SqlDialect::Access;
    default:
        return SqlDialect::SqlServer;
    }
}

} // namespace

LabSourceReader::LabSourceReader(const Services& services, const ConfigStore& settings)
    : m_services(services), m_settings(settings) {}

LabSourceReader::~LabSourceReader() {
    DestroyConnection();
}

void LabSourceReader::PrepareForNextFacility(const QString& strFacilName) {
    Q_UNUSED(strFacilName);
    m_holdLastRundate = false;
}

void LabSourceReader::ReadLIMSdata(bool& executionErrorOccured) {
    executionErrorOccured = true;
    try {
        if (!EnsureSourceConnection())
            return;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        // A value that reads as no Boolean leaves the switch as it was: the
        // read itself does not depend on it.
        if (const std::optional<bool> enabled =
                TextConversions::ToBoolean(configItem(m_settings, "TARGET\\COMMENTWRITER\\ENABLED")))
            m_commentWriterEnabled = *enabled;
        if (LoadResultRecords())
            executionErrorOccured = false;
    } catch (const std::exception&) {
        // The caller sees the failed read through the flag and retries.
    }
}

std::shared_ptr<LabResult> LabSourceReader::Get_LimsRec() const {
    if (EOF_LimsRec())
        return nullptr;
    return m_current;
}

void LabSourceReader::MoveNext_LimsRec() {
    if (EOF_LimsRec())
        return;
    ++m_cursor;
    readCurrent();
}

void LabSourceReader::DestroyConnection() {
    CloseSourceConnection();
    m_connection.reset();
}

QString LabSourceReader::LogCustomSourceQuery() const {
    return QStringLiteral("[SourceTag:] \t[SourceStat:] \t");
}

QString LabSourceReader::GenerateSourceConnString(bool MaskPassword) {
    return BuildSourceConnectionString(MaskPassword);
}

bool LabSourceReader::EnsureSourceConnection() {
    if (m_connection)
        return true;
    return OpenSourceConnection();
}

bool LabSourceReader::OpenSourceConnection() {
    auto connection = std::make_unique<DbConnection>();
    try {
        ConfigureSourceConnection(*connection);
        connection->Open();
    } catch (const RaisedError& error) {
        const DbError first = connection->firstErrorOr(error);
        m_services.logActivity("Unable to Open Connection to database. Error : " +
                                   QString::number(first.Number) + " - " + first.Description,
                               1);
        // The connection that did not open is not kept: the next read tries afresh.
        return false;
    }
    m_connection = std::move(connection);
    return true;
}

void LabSourceReader::CloseSourceConnection() {
    if (!m_connection)
        return;
    try {
        m_connection->Close();
    } catch (const std::exception&) {
        // A connection that cannot be closed cleanly is dropped all the same.
    }
}

void LabSourceReader::ConfigureSourceConnection(DbConnection& connection) {
    m_databaseKind = TextConversions::CInt(configItem(m_settings, "K52907\\DB_CONN_DBMS_TYPE")).value_or(0);
    connection.setDialect(dialectOf(m_databaseKind));
    connection.setCursorLocation(DbConnection::CursorLocation::Client);
    connection.setConnectionString(BuildSourceConnectionString(false));
    connection.setCommandTimeout(timeoutSeconds(m_settings, "K52907\\DB_CONN_COMMAND_TIMEOUT", 30));
    connection.setConnectionTimeout(timeoutSeconds(m_settings, "K52907\\DB_CONN_TIMEOUT", 15));
}

// The log line always shows the masked string: the log is read by people who
// must not learn the source's password from it.
QString LabSourceReader::BuildSourceConnectionString(bool maskPassword) {
    const qint16 kind =
        TextConversions::CInt(configItem(m_settings, "K52907\\DB_CONN_DBMS_TYPE")).value_or(0);
    const QString provider = configItem(m_settings, "K52907\\DB_CONN_OLE_DB_PROVIDER");
    const QString source = configItem(m_settings, "K52907\\DB_CONN_SOURCE");
    const QString name = configItem(m_settings, "K52907\\DB_CONN_NAME");
    const QString user = configItem(m_settings, "K52907\\DB_CONN_USERNAME");
    const QString customization = configItem(m_settings, "K52907\\DB_CONN_CUSTOMIZATION");
    const QString mask = QString::fromLatin1(SourceQueryText::kPasswordMask);
    const QString masked =
        SourceQueryText::BuildSourceConnectionString(kind, provider, source, name, user, mask, customization);
    m_services.log(" Source Connection: " + masked, 5);
    if (maskPassword)
        return masked;
    return SourceQueryText::BuildSourceConnectionString(kind, provider, source, name, user,
                                                        configItem(m_settings, "K52907\\DB_CONN_PASSWORD"),
                                                        customization);
}

} // namespace limsbridge
