/*
 * Holds rows of plain strings under fixed headings as a read-only table model, and provides
 * helpers that show it in a flat QTreeView. setRows replaces all rows with a model reset. sort
 * reorders the rows in place and moves persistent indexes, so a view's selection follows its rows.
 * MakeTextRowsView turns heading clicks into two stable sorts and keeps the chosen column and
 * order in view properties between clicks.
 */
#include "ui/TextRowsModel.h"

#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace limsbridge {

TextRowsModel::TextRowsModel(const QStringList& headings, QObject* parent)
    : QAbstractTableModel(parent), m_headings(headings) {}

// Items have no children, which keeps the model flat.
int TextRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TextRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_headings.size());
}

// A row out of range gives an empty text, and QStringList::value does the same for a column past
// the end of a short row.
QString TextRowsModel::text(int row, int column) const {
    if (row < 0 || size_t(row) >= m_rows.size())
        return QString();
    return m_rows[size_t(row)].value(column);
}

QVariant TextRowsModel::data(const QModelIndex& index, int role) const {
    // Only display text is offered: no edit, check or decoration data.
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return text(index.row(), index.column());
}

QVariant TextRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= m_headings.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_headings.at(section);
}

void TextRowsModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= m_headings.size())
        return;
    // The layout signals bracket the reorder, so attached views drop the row positions they hold.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Where each row stood, to move the view's selection and current row along.
    std::vector<int> positions(m_rows.size());
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = int(i);
    // Stable sort of row positions by case-sensitive text comparison. For example, "b", "A", "a"
    // sorted ascending gives "A", "a", "b", because upper-case codes come first.
    std::stable_sort(positions.begin(), positions.end(), [this, column, order](int a, int b) {
        const int compared =
            m_rows[size_t(a)].value(column).compare(m_rows[size_t(b)].value(column), Qt::CaseSensitive);
        return order == Qt::AscendingOrder ? compared < 0 : compared > 0;
    });
    std::vector<QStringList> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newRowOf(m_rows.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        sorted.push_back(std::move(m_rows[size_t(positions[i])]));
        // newRowOf maps each old row to its new place. For example, positions {2,0,1} make old row
        // 2 the new row 0.
        newRowOf[size_t(positions[i])] = int(i);
    }
    m_rows = std::move(sorted);
    QModelIndexList after;
    after.reserve(before.size());
    // Each persistent index keeps its column and moves to its row's new place.
    for (const QModelIndex& index : before)
        after << this->index(newRowOf[size_t(index.row())], index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TextRowsModel::setRows(std::vector<QStringList> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QTreeView* MakeTextRowsView(QWidget* owner, TextRowsModel* rows) {
    auto* view = new QTreeView(owner);
    view->setObjectName("lpVars");
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setModel(rows);
    QHeaderView* header = view->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // The rows come in the order they were read until a heading is clicked,
    // so no heading claims an order before then.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    QObject::connect(header, &QHeaderView::sectionClicked, view, [view, rows](int column) {
        // The first click on a column sorts ascending, and so does any click after a descending
        // sort; a second click on an ascending column turns it descending. Columns are stored plus
        // one, so the unset property, which reads as 0, matches no column.
        const bool ascending = view->property("sortColumn").toInt() != column + 1 ||
                               view->property("sortOrder").toInt() != int(Qt::AscendingOrder);
        const Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
        // Both sorts are stable: the first column first, then the chosen one,
        // leaves equal entries in the order of the first column.
        if (column != 0)
            rows->sort(0, Qt::AscendingOrder);
        // Sorting by the first column beforehand makes it the tie-break, because the stable second
        // sort keeps that order among equal entries.
        rows->sort(column, order);
        view->header()->setSortIndicator(column, order);
        view->setProperty("sortColumn", column + 1);
        view->setProperty("sortOrder", int(order));
    });
    return view;
}

void FitTextRowsColumns(QTreeView* view) {
    // Stops before the last column, which a QTreeView header stretches by default.
    for (int column = 0; column + 1 < view->model()->columnCount(); ++column)
        view->resizeColumnToContents(column);
}

} // namespace limsbridge
