/*
 * Stores local files as rows of the root table FILES. PutFileThrough does the work on a connection
 * the caller holds. It looks the row up by upper-cased directory and file name, adds one when none
 * exists, writes the audit columns and the file's whole content, saves, and reads the ID back.
 * BLOBPutFile opens and closes its own root connection around that call. StoreFile wraps
 * BLOBPutFile to give the ID as text.
 */
#include "plantdb/StoredFiles.h"

#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/Services.h"
#include "core/ValueConversions.h"
#include "plantdb/AuditUser.h"
#include "plantdb/RootConnectionOpen.h"
#include "platform/DbConnection.h"
#include "platform/DbError.h"
#include "platform/DbRecordset.h"
#include "platform/DbValue.h"
#include "platform/RaisedError.h"

#include <QFile>
#include <QFileInfo>

namespace limsbridge {

namespace {

// The number a byte stream raises when it cannot read its file.
constexpr long kFileCannotBeRead = 3002;

QByteArray readWholeFile(const QString& localPath) {
    QFile file(localPath);
    // Open and read failures raise the same error number, each carrying the path and the device's
    // error text.
    if (!file.open(QIODevice::ReadOnly))
        throw RaisedError(kFileCannotBeRead,
                          "File could not be opened: " + localPath + ": " + file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw RaisedError(kFileCannotBeRead,
                          "File could not be read: " + localPath + ": " + file.errorString());
    return bytes;
}

} // namespace

bool PutFileThrough(DbConnection& root, const QString& localPath, const QString& dirName,
                    const QString& fileName, qint32& id) {
    if (!QFileInfo::exists(localPath))
        return false;
    // Upper-casing both keys makes "logs"/"a.txt" and "LOGS"/"A.TXT" address the same row.
    const QString directory = dirName.toUpper();
    const QString name = fileName.toUpper();
    const QString sql = "SELECT * FROM FILES WHERE DIRNAME=" + root.textLiteral(directory) +
                        " AND FILENAME=" + root.textLiteral(name);
    DbRecordset row(sql, root, DbLockType::Optimistic);
    // No row for the key means a new one is added; otherwise the found row is overwritten and
    // keeps its ID.
    if (row.Eof()) {
        row.AddNew();
        row.setField("DIRNAME", directory);
        row.setField("FILENAME", name);
    }
    row.setField("AUDITUSER", AuditUserName());
    row.setField("AUDITTIMESTAMP", Clock::now());
    row.setField("FILEDATA", readWholeFile(localPath));
    row.Update();
    // Where the driver cannot hand back the row it saved, the id the database
    // assigned is only seen by reading the row again.
    if (root.dialect() == SqlDialect::Oracle || DbValue::isNull(row.Field("ID"))) {
        row.Close();
        row.Open(sql, root);
        // Finding no row on the second read raises rather than leaving id unset.
        if (row.Eof())
            throw RaisedError(DbError::RowNotFound,
                              "The stored file is not in FILES: " + directory + "/" + name);
    }
    id = ValueConversions::toLong(row.Field("ID"));
    row.Close();
    return true;
}

bool BLOBPutFile(const Services& services, const QString& localPath, const QString& dirName,
                 const QString& fileName, bool deleteAfter, bool /*unused*/, qint32& id) {
    std::unique_ptr<DbConnection> root = OpenRootConnectionOrSay(services, services.config());
    if (!root)
        return false;
    if (!PutFileThrough(*root, localPath, dirName, fileName, id))
        return false;
    root->Close();
    // Reached only after the file is stored and the connection closed; a false or raised store
    // leaves the local file in place.
    if (deleteAfter)
        DeleteLocalFile(localPath);
    return true;
}

bool StoreFile(const Services& services, const QString& localPath, const QString& dirName,
               const QString& fileName, QString& idText) {
    qint32 id = -1;
    // Set before the store, so a false return or a raised error leaves "-1".
    idText = QStringLiteral("-1");
    const bool stored = BLOBPutFile(services, localPath, dirName, fileName, false, false, id);
    if (stored)
        idText = QString::number(id);
    return stored;
}

void DeleteLocalFile(const QString& localPath) {
    QFile::remove(localPath);
}

} // namespace limsbridge
