/*
 * Keeps one record per variable in m_rows, whose positions stay fixed once setKeys has built them;
 * m_order holds those positions in sort order and m_shown the subset the last filter let through,
 * so sorting and filtering move positions, never records. setKeys must run first, since it builds
 * the per-facility index that setFacilityDetails uses to fill rows as each facility's details
 * arrive. The view sees only m_shown through rowCount and data, while the allRow accessors walk
 * m_order, hidden rows included.
 */
#include "ui/VariablePickerModel.h"

#include <algorithm>
#include <array>

namespace limsbridge {

namespace {

// Three headers begin with a blank, as the users of this list know them.
constexpr std::array<const char*, VariablePickerModel::ColumnCount> kHeaders = {
    "FacilID",   "varid",    "Facility", " Var #",   "Location Path", " Var Name", " Units", "Lims Location",
    "Lims Test", "Lims Ud1", "Lims Ud2", "Lims Ud3", "Track Every",   "Type",      "Dec Pl", "Description",
};

} // namespace

// Eleven columns, Facility through Track Every, each followed by a line break, so a search holding
// no line break can never match across two columns: facility "North Plant" and number 7 begin the
// text with "NORTH PLANT\n7\n".
QString VariablePickerModel::SearchText(const QString& facilityName, const VariableDetail& detail) {
    const QString columns[] = {facilityName,        QString::number(detail.varnum),
                               detail.locationPath, detail.name,
                               detail.units,        detail.limsLocation,
                               detail.limsTest,     detail.limsUd1,
                               detail.limsUd2,      detail.limsUd3,
                               detail.frequencyName};
    // Upper case maps each character on its own, so the joined text is
    // upper-cased at once.
    QString joined;
    // Counts each column plus its line break, so the single reserve covers every append below.
    qsizetype length = 0;
    for (const QString& column : columns)
        length += column.size() + 1;
    joined.reserve(length);
    for (const QString& column : columns)
        joined.append(column).append(QLatin1Char('\n'));
    // Upper-casing the moved buffer can reuse its storage instead of copying the joined text.
    return std::move(joined).toUpper();
}

VariablePickerModel::VariablePickerModel(QObject* parent) : QAbstractTableModel(parent) {}

int VariablePickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_shown.size());
}

int VariablePickerModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant VariablePickerModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= m_shown.size())
        return {};
    // View rows go through m_shown, so view row 0 is the first row the filter lets through, in the
    // current sort order.
    return text(m_rows[m_shown[size_t(index.row())]], index.column());
}

QVariant VariablePickerModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(kHeaders[size_t(section)]);
}

// Returns a pointer into the row, or to a static empty string, so less compares cells without
// copying them. The two key texts always come from the row; every other text cell stays empty
// until the facility's details arrived. VarId and VarNum fall to the empty default: text and less
// treat them as numbers before reaching here.
const QString* VariablePickerModel::cellText(const Row& row, int column) {
    static const QString empty;
    const VariableDetail& detail = row.detail;
    if (column == FacilID)
        return &row.facility;
    if (column == Facility)
        return &row.facilityName;
    if (!row.hasDetail)
        return &empty;
    switch (column) {
    case LocationPath:
        return &detail.locationPath;
    case VarName:
        return &detail.name;
    case Units:
        return &detail.units;
    case LimsLocation:
        return &detail.limsLocation;
    case LimsTest:
        return &detail.limsTest;
    case LimsUd1:
        return &detail.limsUd1;
    case LimsUd2:
        return &detail.limsUd2;
    case LimsUd3:
        return &detail.limsUd3;
    case TrackEvery:
        return &detail.frequencyName;
    case Type:
        return &detail.kindName;
    case DecPl:
        return &detail.decimalPlaces;
    case Description:
        return &detail.description;
    default:
        return &empty;
    }
}

QString VariablePickerModel::text(const Row& row, int column) const {
    // The variable id is a key cell and is shown even when the facility's connection failed.
    if (column == VarId)
        return QString::number(row.varid);
    // The variable number belongs to the detail, so it stays blank until the detail arrives.
    if (column == VarNum)
        return row.hasDetail ? QString::number(row.detail.varnum) : QString();
    return *cellText(row, column);
}

bool VariablePickerModel::less(const Row& a, const Row& b, int column) const {
    // FacilID and VarId are always filled, Facility once the connection opened, every other column
    // once the detail arrived.
    const auto filled = [column](const Row& row) {
        return column <= VarId || (column == Facility ? row.hasFacilityName : row.hasDetail);
    };
    // An unfilled a never sorts first, and a filled a sorts before an unfilled b: with a ascending
    // sort the empty cells end up last, and two empty cells compare equal.
    if (!filled(a))
        return false;
    if (!filled(b))
        return true;
    if (column == VarId)
        return a.varid < b.varid;
    if (column == VarNum)
        return a.detail.varnum < b.detail.varnum;
    // A plain character-code comparison, so "Zeta" sorts before "alpha".
    return cellText(a, column)->compare(*cellText(b, column)) < 0;
}

void VariablePickerModel::setKeys(const std::vector<std::pair<QString, qint32>>& keys) {
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(keys.size());
    m_rowsOfFacility.clear();
    for (const auto& [facility, varid] : keys) {
        // The facility index records each key's position, so setFacilityDetails can reach a
        // facility's rows without scanning them all.
        m_rowsOfFacility[facility].push_back(m_rows.size());
        Row row;
        row.facility = facility;
        row.varid = varid;
        m_rows.push_back(std::move(row));
    }
    // Identity order: positions 0 to n-1, unsorted, with every row shown.
    m_order.resize(m_rows.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = i;
    m_shown = m_order;
    endResetModel();
}

void VariablePickerModel::setFacilityDetails(FacilityDetails&& facility) {
    // A facility whose connection failed leaves its rows as they were, with only their key cells.
    if (!facility.connected)
        return;
    const QString upperName = facility.facilityName.toUpper();
    for (const size_t position : m_rowsOfFacility.value(facility.facility)) {
        Row& row = m_rows[position];
        row.hasFacilityName = true;
        row.facilityName = facility.facilityName;
        row.upperFacilityName = upperName;
        const auto detail = facility.details.find(row.varid);
        // A variable the facility did not return still becomes searchable by its facility name,
        // ending in the same line break as the joined texts.
        if (detail == facility.details.end()) {
            row.searchText = upperName + QLatin1Char('\n');
            continue;
        }
        row.hasDetail = true;
        // The detail is moved and the search text taken out of the incoming record, which is an
        // rvalue the caller gives up.
        row.detail = std::move(*detail);
        row.searchText = facility.searchTexts.take(row.varid);
    }
    // The whole shown range is reported as changed, since this facility's rows may sit anywhere in
    // the shown order.
    if (!m_shown.empty())
        emit dataChanged(index(0, 0), index(int(m_shown.size()) - 1, ColumnCount - 1));
}

void VariablePickerModel::sortBy(const std::vector<std::pair<int, bool>>& keys) {
    beginResetModel();
    // For a descending key the two rows swap before comparing, so one less serves both directions;
    // the first key that tells them apart decides, and stable_sort keeps ties in their earlier
    // order. Keys {(Facility, false), (VarNum, true)} sort by facility name ascending, then by
    // variable number descending within a facility.
    std::stable_sort(m_order.begin(), m_order.end(), [this, &keys](size_t left, size_t right) {
        for (const auto& [column, descending] : keys) {
            const Row& a = m_rows[descending ? right : left];
            const Row& b = m_rows[descending ? left : right];
            if (less(a, b, column))
                return true;
            if (less(b, a, column))
                return false;
        }
        return false;
    });
    // Rebuilt from the hidden flags the last filter set, so the same rows stay shown, now in the
    // new order.
    m_shown.clear();
    for (const size_t position : m_order)
        if (!m_rows[position].hidden)
            m_shown.push_back(position);
    endResetModel();
}

// Both texts are compared as given against upper-cased texts, so only an upper-case filter or
// search can match letters.
void VariablePickerModel::filter(const QString& facilityFilter, const QString& search) {
    // Only the exact word "ALL" lets every facility through; "all" is matched as a facility text.
    const bool allFacilities = facilityFilter == QLatin1String("ALL");
    // A search that holds a line break could match across two columns of the
    // joined text: such a search looks at each column on its own.
    const bool acrossLines = search.contains(QLatin1Char('\n'));
    beginResetModel();
    m_shown.clear();
    for (const size_t position : m_order) {
        Row& row = m_rows[position];
        // Rows whose connection failed have an empty upper-cased name, so any filter other than
        // "ALL" or an empty one hides them.
        const bool facilityPasses = allFacilities || row.upperFacilityName.contains(facilityFilter);
        const bool searchPasses = search.isEmpty() || (acrossLines ? searchesColumns(row, search)
                                                                   : row.searchText.contains(search));
        row.hidden = !(facilityPasses && searchPasses);
        if (row.hidden)
            row.selected = false;
        else
            m_shown.push_back(position);
    }
    endResetModel();
}

bool VariablePickerModel::searchesColumns(const Row& row, const QString& search) const {
    // Each column is upper-cased and searched on its own; a search holding a line break can then
    // match only a cell that itself holds one.
    for (int column = Facility; column <= TrackEvery; ++column)
        if (text(row, column).toUpper().contains(search))
            return true;
    return false;
}

void VariablePickerModel::setAllSelected(bool selected) {
    for (Row& row : m_rows)
        row.selected = selected;
}

std::pair<QString, qint32> VariablePickerModel::allRowKey(int row) const {
    // The index counts list order, hidden rows included, and is not checked against allRowCount.
    const Row& record = m_rows[m_order[size_t(row)]];
    return {record.facility, record.varid};
}

} // namespace limsbridge
