/*
 * A list-view delegate that shows activity lines through ActivityColumns. lineAdded() must see
 * each line before the list shows it, and it forces a relayout when a stop moves. displayText()
 * and the tooltip show the expanded line, and sizeHint() pads every row to the widest line.
 * cleared() resets the stops along with the list.
 */
#include "ui/ActivityLineDelegate.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QListView>
#include <QToolTip>

namespace limsbridge {

ActivityLineDelegate::ActivityLineDelegate(QListView* list) : QStyledItemDelegate(list), m_list(list) {
    list->setItemDelegate(this);
    // Without eliding and with a horizontal scroll bar, long lines scroll instead of being cut.
    list->setTextElideMode(Qt::ElideNone);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void ActivityLineDelegate::lineAdded(const QString& line) {
    if (!m_columns.add(line))
        return;
    // Every line is as wide as the widest, and the lines drawn already may
    // have other stops now.
    const QAbstractItemModel* model = m_list->model();
    // Announcing a changed size hint for one row makes the view ask for the sizes again. update()
    // then repaints the rows already drawn with the new stops.
    if (model && model->rowCount() > 0)
        emit sizeHintChanged(model->index(model->rowCount() - 1, 0));
    m_list->viewport()->update();
}

void ActivityLineDelegate::cleared() {
    m_columns.clear();
}

QString ActivityLineDelegate::displayText(const QVariant& value, const QLocale&) const {
    return m_columns.expanded(value.toString());
}

QSize ActivityLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const qsizetype own = displayText(index.data(), QLocale()).size();
    // The width of "0" stands for every character, which holds only for the fixed-pitch font the
    // constructor requires. For example, widest 40, own 30 and 7 px per character add 70 px.
    const int characterWidth = QFontMetrics(option.font).horizontalAdvance(QLatin1Char('0'));
    size.rwidth() += int(std::max<qsizetype>(m_columns.widest() - own, 0)) * characterWidth;
    return size;
}

bool ActivityLineDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem&,
                                     const QModelIndex& index) {
    if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid())
        return false;
    QToolTip::showText(event->globalPos(), displayText(index.data(), QLocale()), view);
    return true;
}

} // namespace limsbridge
