// The descriptive fields of a facility's variables as the variable picker
// shows them, read with one statement for the variables and one for the
// location tree, however many variables the facility holds.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace limsbridge {

class DbConnection;

//! What the picker shows of one variable, read from the facility's vardesc.
struct VariableDetail {
    qint32 varnum = 0;
    QString locationPath;
    QString name;
    QString units;
    QString frequencyName;
    QString kindName;
    QString decimalPlaces;
    QString description;
    QString limsLocation;
    QString limsTest;
    QString limsUd1;
    QString limsUd2;
    QString limsUd3;
};

//! The details of the variables of `wanted` that the facility's vardesc
//! holds, by variable id. Raises RaisedError when a statement fails. Texts
//! that repeat (units, paths, LIMS fields) are shared between the records.
QHash<qint32, VariableDetail> ReadVariableDetails(DbConnection& connection, const QSet<qint32>& wanted);

} // namespace limsbridge
