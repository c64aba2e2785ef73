// What libpq can tell about a PostgreSQL session without a round trip.
#pragma once

#include <QString>

class QVariant;

namespace limsbridge {

//! True when the Qt driver handle holds a libpq connection that is open and
//! idle outside a transaction (or, with inTransaction, inside one that has not
//! failed), and its socket has nothing to read: the server has sent nothing
//! since the last statement. A terminated session always
//! leaves something to read (its farewell message, then the end of the
//! stream), so it gives false; so does a notice, a socket error, or a handle
//! that is not a libpq connection.
bool PgSessionIsQuiet(const QVariant& driverHandle, bool inTransaction = false);

//! The socket of the libpq connection the driver handle holds; -1 when the
//! handle holds none or the connection has no socket (closed or broken).
int PgSessionSocket(const QVariant& driverHandle);

//! A run-time parameter as the server last reported it to libpq (those it
//! reports on every change, such as standard_conforming_strings), without a
//! round trip; empty when unknown or when the handle holds no libpq connection.
QString PgSessionParameter(const QVariant& driverHandle, const char* name);

} // namespace limsbridge
