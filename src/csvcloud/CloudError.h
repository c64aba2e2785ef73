// One error the cloud service reported, and the reading of an error answer
// (a JSON array of objects with quoted members) into such records by plain
// text operations.
#pragma once

#include <QList>
#include <QString>

namespace limsbridge {

struct CloudError {
    QString Code;
    QString Description;

    //! One record per "key":"value" member in order; where a piece cannot be
    //! read, a last record with no code and the whole text (brackets removed).
    static QList<CloudError> ParseText(const QString& sResponseText);
};

} // namespace limsbridge
