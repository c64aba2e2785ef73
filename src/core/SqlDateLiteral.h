// Writes a date-time as a literal of the plant database's SQL dialect, so that
// statements built as text compare and store dates the same way on both
// database types.
#pragma once

#include "platform/DbConnection.h"

#include <QDateTime>
#include <QString>

namespace limsbridge {

//! By the dialect of the connection it goes to: Oracle
//! TO_DATE('22-Apr-2022 02:05:09 PM','dd-Mon-yyyy HH:MI:SS AM'), SQL Server
//! '2022-04-22 14:05:09', any other dialect empty text.
//! Month names and AM/PM are English whatever the host's locale.
QString SqlDateLiteral(const QDateTime& d, SqlDialect dialect);

} // namespace limsbridge
