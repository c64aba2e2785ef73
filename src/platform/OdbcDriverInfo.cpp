/*
 * Asks the ODBC driver manager, and the raw handles that Qt's QODBC driver exposes, about drivers
 * and connections. OdbcDriverIsInstalled lists the manager's drivers in an environment handle of
 * its own. The other three functions unwrap a QVariant through odbcHandle and give empty or false
 * whenever it holds no handle or the ODBC call fails.
 */
#include "platform/OdbcDriverInfo.h"

#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <cstring>

namespace limsbridge {

bool OdbcDriverIsInstalled(const QString& driverName) {
    if (driverName.contains('/'))
        return true;
    SQLHENV environment = SQL_NULL_HENV;
    // When no environment can be made, the driver is assumed present, so the caller goes on to
    // connect and gets the real error there.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return true; // the manager cannot tell; connecting reports what is wrong
    // The ODBC version is declared before any other call on the environment, as ODBC 3 expects.
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    bool found = false;
    SQLCHAR description[512];
    SQLCHAR attributes[2048];
    SQLSMALLINT descriptionLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // SQLDrivers returns SQL_NO_DATA after the last driver, which ends the loop with found still
    // false.
    while (!found &&
           SQL_SUCCEEDED(SQLDrivers(environment, direction, description, sizeof description,
                                    &descriptionLength, attributes, sizeof attributes, &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        found = QString::fromUtf8(reinterpret_cast<const char*>(description))
                    .compare(driverName.trimmed(), Qt::CaseInsensitive) == 0;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return found;
}

namespace {

// Qt's ODBC driver hands out its handles as plain pointers.
SQLHANDLE odbcHandle(const QVariant& handle) {
    // Only a variant whose type is named "void*" or "SQLHANDLE" is read; any other type gives a
    // null handle.
    const char* type = handle.isValid() ? handle.typeName() : nullptr;
    if (!type || (std::strcmp(type, "void*") != 0 && std::strcmp(type, "SQLHANDLE") != 0))
        return SQL_NULL_HANDLE;
    return *static_cast<SQLHANDLE const*>(handle.constData());
}

} // namespace

QString OdbcStatementSqlState(const QVariant& resultHandle) {
    SQLHSTMT statement = odbcHandle(resultHandle);
    if (!statement)
        return {};
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER nativeError = 0;
    // Only the SQLSTATE is wanted; a message too long for this buffer still counts as success,
    // since SQL_SUCCESS_WITH_INFO passes SQL_SUCCEEDED.
    SQLCHAR message[16];
    SQLSMALLINT length = 0;
    const SQLRETURN result =
        SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &nativeError, message, sizeof message, &length);
    if (!SQL_SUCCEEDED(result))
        return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(state));
}

QString OdbcDbmsName(const QVariant& driverHandle) {
    SQLHDBC connection = odbcHandle(driverHandle);
    if (!connection)
        return {};
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DBMS_NAME, name, sizeof name, &length)))
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(name)).trimmed();
}

bool OdbcAutocommitIsOn(const QVariant& driverHandle) {
    SQLHDBC connection = odbcHandle(driverHandle);
    if (!connection)
        return false;
    SQLULEN autocommit = SQL_AUTOCOMMIT_OFF;
    // An integer attribute needs no buffer length; when the call fails, the answer is false, as
    // for a missing handle.
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr)))
        return false;
    return autocommit == SQL_AUTOCOMMIT_ON;
}

} // namespace limsbridge
