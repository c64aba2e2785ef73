// What the ODBC driver manager and a connected ODBC driver can tell about
// themselves: which drivers are installed, and which database system a
// connection reached.
#pragma once

#include <QString>

class QVariant;

namespace limsbridge {

//! True when the driver manager lists a driver of that name (as
//! `odbcinst -q -d` does), compared without regard to case. A name that is a
//! path to the driver's library is taken as installed: the manager loads it
//! directly.
bool OdbcDriverIsInstalled(const QString& driverName);

//! The name of the database system (SQL_DBMS_NAME, "PostgreSQL" for psqlODBC)
//! behind the Qt driver handle of an open QODBC connection; empty when the
//! handle holds no ODBC connection or the driver does not say.
QString OdbcDbmsName(const QVariant& driverHandle);

//! True when the open QODBC connection behind the Qt driver handle commits
//! each statement on its own (SQL_ATTR_AUTOCOMMIT on), i.e. no transaction is
//! under way; false when it is off, or the handle holds no ODBC connection.
//! The driver answers from its own state, without a round trip.
bool OdbcAutocommitIsOn(const QVariant& driverHandle);

//! The SQLSTATE of the first diagnostic the ODBC statement behind a Qt result
//! handle keeps from its last call; empty when there is none.
QString OdbcStatementSqlState(const QVariant& resultHandle);

} // namespace limsbridge
