/*
 * Loads the whole LOCATION table into a map keyed by id with one query, then answers paths by
 * walking parent ids in memory. Read must run before Path. Read clears both the locations and the
 * cached paths, so paths computed from an earlier read are dropped. Path caches every walked
 * result by numeric id, empty ones included.
 */
#include "core/LocationTree.h"

#include "platform/DbRowReader.h"
#include "platform/DbValue.h"

#include <QSet>

namespace limsbridge {

namespace {

std::optional<qint64> locationNumber(const QString& text) {
    bool valid = false;
    const qint64 number = text.trimmed().toLongLong(&valid);
    return valid ? std::optional<qint64>(number) : std::nullopt;
}

} // namespace

void LocationTree::Read(DbConnection& connection) {
    m_locations.clear();
    m_paths.clear();
    DbRowReader rows;
    rows.Open(QStringLiteral("Select LOCATION,LOCID,PARENTID FROM LOCATION"), connection);
    for (; !rows.Eof(); rows.MoveNext()) {
        const std::optional<qint64> id = locationNumber(DbValue::textOf(rows.Field(1)));
        // The first row of an id wins, as a lookup by id would find it.
        if (!id || m_locations.contains(*id))
            continue;
        Location location;
        location.name = DbValue::textOf(rows.Field(0));
        const QVariant parent = rows.Field(2);
        if (!DbValue::isNull(parent)) {
            location.parent = locationNumber(DbValue::textOf(parent));
            // A parent text that is no number marks the row instead of dropping it. walk then
            // gives an empty path for it, as GetLocationPath does when its parse throws.
            location.badParent = !location.parent;
        }
        m_locations.insert(*id, location);
    }
}

QString LocationTree::Path(const QString& locationId) {
    if (locationId == "0" || locationId.isEmpty() || locationId == "-1")
        return {};
    const std::optional<qint64> id = locationNumber(locationId);
    if (!id)
        return {};
    const auto known = m_paths.constFind(*id);
    if (known != m_paths.constEnd())
        return *known;
    const QString path = walk(*id);
    m_paths.insert(*id, path);
    return path;
}

QString LocationTree::walk(qint64 id) const {
    QString path;
    // A location that is its own ancestor ends the walk where it comes back.
    QSet<qint64> visited{id};
    // The loop ends when an id has no row. An unknown start id therefore gives an empty path, and
    // an unknown parent ends the path at the last name found.
    for (auto location = m_locations.constFind(id); location != m_locations.constEnd();) {
        path.prepend(location->name + "\\");
        if (location->badParent)
            return {};
        if (!location->parent || visited.contains(*location->parent))
            break;
        visited.insert(*location->parent);
        location = m_locations.constFind(*location->parent);
    }
    path.chop(path.endsWith('\\') ? 1 : 0);
    return path;
}

} // namespace limsbridge
