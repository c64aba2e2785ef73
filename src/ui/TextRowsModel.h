// A list of rows of plain texts under fixed headings, for the small pickers:
// a table model over a vector of records that a tree view shows as a flat
// list, sorted by one column at a time, and whose rows a click on a heading
// orders.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

class QTreeView;

namespace limsbridge {

class TextRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TextRowsModel(const QStringList& headings, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    //! Orders the rows by the column's texts, by their character codes;
    //! rows the column leaves equal keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    //! Starts over with the rows; a row with fewer texts than headings is
    //! empty in the columns it lacks.
    void setRows(std::vector<QStringList> rows);
    QString text(int row, int column) const;

private:
    QStringList m_headings;
    std::vector<QStringList> m_rows;
};

//! A view for a picker's rows: one row selected at a time, no branches, not
//! editable, named `lpVars`, a click on a heading sorting by that column,
//! ascending, then descending, with the first column as the second key.
QTreeView* MakeTextRowsView(QWidget* owner, TextRowsModel* rows);
//! Every column but the last as wide as its widest entry, so that no text is
//! cut; the user may still narrow them.
void FitTextRowsColumns(QTreeView* view);

} // namespace limsbridge
