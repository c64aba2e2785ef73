// Files kept in the plant database: the root table FILES holds one row per
// directory and file name (both upper case) with the file's bytes, the audit
// user and the local time of the store.
#pragma once

#include <QString>

namespace limsbridge {

class DbConnection;
class Services;

//! Stores the local file as the row of the directory and file name through a
//! connection of its own (from the configuration of the services), opened for this store and closed after it.
//! False after the connection message boxes, or silently when the local file does not exist; database and
//! file errors are raised (RaisedError). id gets the row's ID. The last argument has no effect.
bool BLOBPutFile(const Services& services, const QString& localPath, const QString& dirName,
                 const QString& fileName, bool deleteAfter, bool unused, qint32& id);

//! BLOBPutFile without deleting the local file; idText gets the ID as text,
//! "-1" when nothing was stored.
bool StoreFile(const Services& services, const QString& localPath, const QString& dirName,
               const QString& fileName, QString& idText);

//! Deletes the local file, ignoring any failure.
void DeleteLocalFile(const QString& localPath);

//! Stores the local file through an open root connection, inside whatever
//! transaction the caller holds on it: a new row for a new directory and file
//! name, the existing row (same ID) otherwise. False when the local file does
//! not exist; database errors and a file that cannot be read are raised.
bool PutFileThrough(DbConnection& root, const QString& localPath, const QString& dirName,
                    const QString& fileName, qint32& id);

} // namespace limsbridge
