// Draws the lines of the activity list whole: TABs expanded to the stops of
// ActivityColumns, every line as wide as the widest one (so the list scrolls
// sideways instead of cutting lines short), and a tooltip with the line as
// drawn.
#pragma once

#include "ui/ActivityColumns.h"

#include <QStyledItemDelegate>

class QListView;

namespace limsbridge {

class ActivityLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    //! Installs itself on the list, which must be of fixed-pitch font.
    explicit ActivityLineDelegate(QListView* list);

    //! Takes a line the list is about to show into the stops.
    void lineAdded(const QString& line);
    //! Forgets the stops when the list is emptied.
    void cleared();
    //! A line as the list shows it.
    QString shown(const QString& line) const { return m_columns.expanded(line); }

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    QListView* m_list;
    ActivityColumns m_columns;
};

} // namespace limsbridge
