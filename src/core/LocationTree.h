// A facility's whole location tree, read with one statement, answering the
// path of any location as GetLocationPath does with a statement per level.
// For windows that show the paths of many variables at once.
#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace limsbridge {

class DbConnection;

class LocationTree {
public:
    //! Reads every row of the facility's LOCATION table; raises RaisedError
    //! when the statement fails.
    void Read(DbConnection& connection);

    //! The path GetLocationPath gives for the id: empty for "0", "" and "-1",
    //! for an id that is no number or no location, and when a parent id on
    //! the way is no number. Paths are kept once computed, so variables of
    //! the same location share one text.
    QString Path(const QString& locationId);

private:
    struct Location {
        QString name;
        //! None at the top of the tree.
        std::optional<qint64> parent;
        //! The parent id is text that is no number.
        bool badParent = false;
    };
    QString walk(qint64 id) const;

    QHash<qint64, Location> m_locations;
    QHash<qint64, QString> m_paths;
};

} // namespace limsbridge
