// The rows of the variable picker: one plain record per variable, a sorted
// order over all of them and the rows the filter lets through, shown by a
// table view. The records carry their own selection, so that rows the filter
// hides keep theirs and "Select All" reaches them.
#pragma once

#include "plantdb/VariableDetails.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

#include <vector>

namespace limsbridge {

class VariablePickerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        FacilID,
        VarId,
        Facility,
        VarNum,
        LocationPath,
        VarName,
        Units,
        LimsLocation,
        LimsTest,
        LimsUd1,
        LimsUd2,
        LimsUd3,
        TrackEvery,
        Type,
        DecPl,
        Description,
        ColumnCount
    };

    //! What a facility's connection gave for its variables.
    struct FacilityDetails {
        QString facility;
        //! False when the facility's connection could not be opened: its
        //! rows keep only their key cells.
        bool connected = false;
        QString facilityName;
        QHash<qint32, VariableDetail> details;
        //! Per variable id, the upper-cased texts the search looks through.
        QHash<qint32, QString> searchTexts;
    };

    //! The upper-cased texts of the searched columns (Facility up to Track
    //! Every), one per line: the search text cannot hold a line break.
    static QString SearchText(const QString& facilityName, const VariableDetail& detail);

    explicit VariablePickerModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    //! Starts over with the key cells of the variables, in this order.
    void setKeys(const std::vector<std::pair<QString, qint32>>& keys);
    //! Fills the rows of one facility.
    void setFacilityDetails(FacilityDetails&& facility);

    //! Orders every row by the keys, first key first, each with its
    //! direction (true: descending); rows the keys leave equal keep their order.
    void sortBy(const std::vector<std::pair<int, bool>>& keys);
    //! Lets through the rows whose upper-cased Facility contains the facility
    //! filter ("ALL": every row) and whose searched columns contain the search
    //! (empty: every row); the others are deselected.
    void filter(const QString& facilityFilter, const QString& search);

    //! Every row, hidden or not, in list order.
    int allRowCount() const { return int(m_order.size()); }
    QString allRowText(int row, int column) const { return text(m_rows[m_order[size_t(row)]], column); }
    bool allRowHidden(int row) const { return m_rows[m_order[size_t(row)]].hidden; }
    bool allRowSelected(int row) const { return m_rows[m_order[size_t(row)]].selected; }
    std::pair<QString, qint32> allRowKey(int row) const;

    //! The selection of the shown rows, and of all of them.
    bool shownRowSelected(int row) const { return m_rows[m_shown[size_t(row)]].selected; }
    void setShownRowSelected(int row, bool selected) { m_rows[m_shown[size_t(row)]].selected = selected; }
    void setAllSelected(bool selected);

private:
    struct Row {
        QString facility;
        qint32 varid = 0;
        //! Set when the facility's connection opened.
        bool hasFacilityName = false;
        bool hasDetail = false;
        bool hidden = false;
        bool selected = false;
        QString facilityName;
        QString upperFacilityName;
        VariableDetail detail;
        QString searchText;
    };
    QString text(const Row& row, int column) const;
    //! The text of a column held as text (all but the two numbers).
    static const QString* cellText(const Row& row, int column);
    //! Whether column's cell of a sorts before b's: numbers as numbers, texts
    //! by their character codes, an empty cell after any filled one.
    bool less(const Row& a, const Row& b, int column) const;
    bool searchesColumns(const Row& row, const QString& search) const;

    std::vector<Row> m_rows;
    //! Row positions in list order, and those of the rows shown.
    std::vector<size_t> m_order;
    std::vector<size_t> m_shown;
    QHash<QString, std::vector<size_t>> m_rowsOfFacility;
};

} // namespace limsbridge
