// Opening a plant-database connection the way the program's callers need it:
// silently where no window may be shown (the service), with a progress window and activity lines in
// interactive mode. None of these raise: they return false with the error as
// "number - description".
#pragma once

#include <QString>

class QObject;

namespace limsbridge {

class DbConnection;
class Services;

//! Opens a connection already given its connection string. In interactive mode
//! useDialog selects the modal progress window over ownerForm (null: the main
//! window) instead of the modeless one. The dialog form sets errorText to the
//! window's message also on success (then empty).
bool OpenTargetConnection(const Services& services, DbConnection& connection, QString& errorText,
                          bool useDialog, QObject* ownerForm);
bool OpenConnectionWithProgress(const Services& services, DbConnection& connection, QString& errorText);
bool OpenConnectionViaDialog(const Services& services, DbConnection& connection, QString& errorText,
                             QObject* ownerForm);

} // namespace limsbridge
