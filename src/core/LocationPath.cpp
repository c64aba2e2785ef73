/*
 * Builds a location's path with one LOCATION query per level. It starts at the given id, follows
 * PARENTID upward and prepends each name followed by a backslash. Ids are parsed to numbers before
 * they enter the statement text. Any RaisedError or std::exception is logged and yields an empty
 * path.
 */
#include "core/LocationPath.h"

#include "core/TextLogger.h"
#include "platform/DbConnection.h"
#include "platform/DbError.h"
#include "platform/DbRecordset.h"
#include "platform/DbValue.h"
#include "platform/RaisedError.h"

#include <QSet>

namespace limsbridge {

namespace {

// Ids reach the statement only as numbers we format ourselves, so an id such as
// "1 OR 1=1" cannot widen the query.
qint64 locationNumber(const QString& text) {
    bool valid = false;
    const qint64 number = text.trimmed().toLongLong(&valid);
    if (!valid)
        throw RaisedError(DbError::InvalidArgument, "'" + text + "' is not a location id");
    return number;
}

QString locationQuery(qint64 id) {
    return "Select LOCATION,LOCID,PARENTID FROM LOCATION WHERE LOCID=" + QString::number(id);
}

} // namespace

QString GetLocationPath(const QString& locationId, DbConnection& connection, TextLogger& log) {
    if (locationId == "0" || locationId.isEmpty() || locationId == "-1")
        return {};
    DbRecordset location;
    try {
        QString path;
        qint64 id = locationNumber(locationId);
        // A location that is its own ancestor would otherwise be walked for ever.
        QSet<qint64> visited;
        visited.insert(id);
        location.Open(locationQuery(id), connection);
        // Each pass adds the current row's name. The walk stops at a null parent, at a parent
        // already visited, or at an id with no row (Eof).
        while (!location.Eof()) {
            path.prepend(DbValue::textOf(location.Field("LOCATION")) + "\\");
            const QVariant parent = location.Field("PARENTID");
            if (DbValue::isNull(parent))
                break;
            location.Close();
            // A parent id that is no number throws here, so the whole path is dropped and the
            // error is logged.
            id = locationNumber(DbValue::textOf(parent));
            if (visited.contains(id))
                break;
            visited.insert(id);
            location.Open(locationQuery(id), connection);
        }
        location.Close();
        // Drops the trailing separator left by the prepends: "Plant\Basin 1\Inlet\" becomes
        // "Plant\Basin 1\Inlet".
        path.chop(path.endsWith('\\') ? 1 : 0);
        return path;
    } catch (const RaisedError& error) {
        log.WriteLog("Error found in Util.GetLocationPath. Error: " + QString::number(error.number()) +
                         "\r\n" + error.description(),
                     0);
    } catch (const std::exception& error) {
        log.WriteLog(
            "Error found in Util.GetLocationPath. Error: " + QString::number(DbError::DriverFailure) +
                "\r\n" + QString::fromLocal8Bit(error.what()),
            0);
    }
    // Closes again after a failure, because the throw may have come while a row was still open
    // mid-walk.
    location.Close();
    return {};
}

} // namespace limsbridge
