/*
 * Unwraps the PGconn pointer that Qt's PostgreSQL driver keeps in its handle and asks libpq about
 * the session without a round trip. PgSessionIsQuiet checks the connection status and the
 * transaction state, then polls the socket through SocketIsQuiet. The other two functions hand
 * back the socket or a parameter value the server has reported.
 */
#include "platform/PgSessionState.h"

#include "platform/SessionSocket.h"

#include <QVariant>

#include <libpq-fe.h>

#include <cstring>

namespace limsbridge {

namespace {

// Qt's driver hands out the connection under the name of libpq's struct.
bool holdsLibpqConnection(const QVariant& driverHandle) {
    const char* name = driverHandle.isValid() ? driverHandle.typeName() : nullptr;
    // The struct is accepted under either name; a variant of any other type holds no connection as
    // far as this code is concerned.
    return name && (std::strcmp(name, "pg_conn*") == 0 || std::strcmp(name, "PGconn*") == 0);
}

PGconn* libpqConnection(const QVariant& driverHandle) {
    if (!holdsLibpqConnection(driverHandle))
        return nullptr;
    return *static_cast<PGconn* const*>(driverHandle.constData());
}

} // namespace

bool PgSessionIsQuiet(const QVariant& driverHandle, bool inTransaction) {
    PGconn* connection = libpqConnection(driverHandle);
    if (!connection || PQstatus(connection) != CONNECTION_OK)
        return false;
    const PGTransactionStatusType state = PQtransactionStatus(connection);
    // Example: with inTransaction false, PQTRANS_INTRANS gives false. PQTRANS_INERROR and
    // PQTRANS_ACTIVE give false either way.
    if (state != PQTRANS_IDLE && !(inTransaction && state == PQTRANS_INTRANS))
        return false;
    return SocketIsQuiet(PQsocket(connection));
}

int PgSessionSocket(const QVariant& driverHandle) {
    PGconn* connection = libpqConnection(driverHandle);
    return connection ? PQsocket(connection) : -1;
}

QString PgSessionParameter(const QVariant& driverHandle, const char* name) {
    PGconn* connection = libpqConnection(driverHandle);
    const char* value = connection ? PQparameterStatus(connection, name) : nullptr;
    // A parameter libpq has no value for comes back as an empty string, the same as a missing
    // connection.
    return value ? QString::fromUtf8(value) : QString();
}

} // namespace limsbridge
