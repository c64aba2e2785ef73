/*
 * Builds the picker's description of each wanted variable id from the vardesc rows of one facility
 * connection. The location tree is read in full first, and then vardesc is walked row by row. Rows
 * whose id is not wanted, or whose id was already taken, are skipped, so the first row for an id
 * wins. Each kept row's location id becomes a path through the tree and its type code becomes
 * frequency and kind names. Repeated texts pass through SharedTexts, so equal strings share one
 * stored copy.
 */
#include "plantdb/VariableDetails.h"

#include "core/LocationTree.h"
#include "core/TextConversions.h"
#include "plantdb/VariableTypeCode.h"
#include "platform/DbRowReader.h"
#include "platform/DbValue.h"

#include <exception>

namespace limsbridge {

namespace {

// The column order must match the Field enumerators, which serve as column indexes into each row.
constexpr const char* kStatement =
    "select varid,varnum,name,locid,vartype,units,decplaces,description,lims_loc,"
    "lims_test,lims_ud1,lims_ud2,lims_ud3 from vardesc";
enum Field {
    VarId,
    VarNum,
    Name,
    LocId,
    VarType,
    Units,
    DecPlaces,
    Description,
    LimsLoc,
    LimsTest,
    Ud1,
    Ud2,
    Ud3
};

// One copy of each text that many variables repeat.
class SharedTexts {
public:
    // Returns the equal string stored earlier when there is one, so records hold that copy instead
    // of their own; a text not seen before is stored and returned as given.
    QString operator()(const QString& text) {
        const auto known = m_texts.constFind(text);
        if (known != m_texts.constEnd())
            return *known;
        m_texts.insert(text);
        return text;
    }

private:
    QSet<QString> m_texts;
};

} // namespace

QHash<qint32, VariableDetail> ReadVariableDetails(DbConnection& connection, const QSet<qint32>& wanted) {
    QHash<qint32, VariableDetail> details;
    details.reserve(wanted.size());
    // The tree first: a connection walks one statement's rows at a time.
    // A tree that cannot be read leaves the paths empty, as a failed walk does.
    LocationTree locations;
    try {
        locations.Read(connection);
    } catch (const std::exception&) {
        // Resetting discards anything the failed read left behind, so every Path lookup answers
        // from an empty tree.
        locations = LocationTree();
    }
    SharedTexts shared;
    DbRowReader rows;
    rows.Open(QString::fromLatin1(kStatement), connection);
    for (; !rows.Eof(); rows.MoveNext()) {
        const auto text = [&rows](Field field) { return DbValue::textOf(rows.Field(field)); };
        // Ids and numbers come as integers from the driver; anything else is read as text.
        const auto number = [&rows, &text](Field field) {
            bool isInteger = false;
            const int value = rows.Field(field).toInt(&isInteger);
            // A driver value that converts to an integer is used as it is; any other value is read
            // as text and parsed with TextConversions::Val.
            return isInteger ? qint32(value) : qint32(TextConversions::Val(text(field)));
        };
        const qint32 id = number(VarId);
        if (!wanted.contains(id) || details.contains(id))
            continue;
        VariableDetail& detail = details[id];
        detail.varnum = number(VarNum);
        const QString locid = text(LocId);
        // A missing or non-numeric location id leaves locationPath empty.
        if (!locid.isEmpty() && TextConversions::IsNumeric(locid))
            detail.locationPath = locations.Path(locid);
        const QString vartype = text(VarType);
        detail.frequencyName = VariableTypeCode::FrequencyName(vartype);
        detail.kindName = VariableTypeCode::TypeName(vartype);
        const QString decimalPlaces = text(DecPlaces);
        // A non-numeric decimal-places value becomes "0"; a value of exactly "9999" is then shown
        // as "Not Fixed".
        detail.decimalPlaces =
            TextConversions::IsNumeric(decimalPlaces) ? shared(decimalPlaces) : QStringLiteral("0");
        if (detail.decimalPlaces == "9999")
            detail.decimalPlaces = QStringLiteral("Not Fixed");
        detail.name = text(Name);
        detail.units = shared(text(Units));
        detail.description = text(Description);
        detail.limsLocation = shared(text(LimsLoc));
        detail.limsTest = shared(text(LimsTest));
        detail.limsUd1 = shared(text(Ud1));
        detail.limsUd2 = shared(text(Ud2));
        detail.limsUd3 = shared(text(Ud3));
    }
    return details;
}

} // namespace limsbridge
