// The user name stamped on every row the program writes to the plant database.
#pragma once

#include <QString>

namespace limsbridge {

//! The audit user of rows written for a write-as user (from the collector or
//! a laboratory record): that user when set, otherwise "VIA_K" + the product
//! name (VIA_K52907).
QString AuditUserName(const QString& writeAsUser = QString());

} // namespace limsbridge
