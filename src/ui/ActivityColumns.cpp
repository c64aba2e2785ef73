/*
 * Aligns the TAB-separated lines of the activity list. Lines are grouped by kind, which is their
 * first word. For each kind it keeps the widest cell seen in every column that is followed by a
 * TAB, and the widest last cell per column. add() grows these figures and reports whether the list
 * must be laid out again. expanded() pads each cell up to its kind's stop. The figures only grow
 * until clear().
 */
#include "ui/ActivityColumns.h"

#include <QStringList>

#include <algorithm>

namespace limsbridge {

namespace {

constexpr QChar kTab = QLatin1Char('\t');

// Widens a column to `width`; `moved` turns true when it had to.
void widen(QList<qsizetype>& widths, qsizetype column, qsizetype width, bool& moved) {
    // New columns start at 0, so a column seen for the first time is widened from nothing.
    if (widths.size() <= column)
        widths.resize(column + 1, 0);
    if (width > widths[column]) {
        widths[column] = width;
        moved = true;
    }
}

} // namespace

// The kind is the first run of non-blank characters, so "  Wrote Data\t..." belongs to kind
// "Wrote". A line that is blank up to its first TAB gets the empty kind.
QString ActivityColumns::kindOf(const QString& line) {
    qsizetype begin = 0;
    while (begin < line.size() && line[begin].isSpace())
        ++begin;
    qsizetype end = begin;
    while (end < line.size() && !line[end].isSpace())
        ++end;
    return line.mid(begin, end - begin);
}

// A stop is the sum of the earlier columns' widths plus a gap after each. With widths {5, 8},
// column 2 starts at 5+2+8+2 = 17. Columns with no width yet add nothing.
qsizetype ActivityColumns::stop(const Kind& kind, qsizetype column) {
    qsizetype position = 0;
    for (qsizetype i = 0; i < column && i < kind.widths.size(); ++i)
        position += kind.widths[i] + kGap;
    return position;
}

// Only columns where some line ended count here. With tails[2] = 6 and stop 17, this gives 23.
qsizetype ActivityColumns::widestOf(const Kind& kind) {
    qsizetype widest = 0;
    for (qsizetype column = 0; column < kind.tails.size(); ++column)
        if (kind.tails[column] > 0)
            widest = std::max(widest, stop(kind, column) + kind.tails[column]);
    return widest;
}

bool ActivityColumns::add(const QString& line) {
    // A line without a TAB joins no kind; only its length can raise the widest line.
    if (!line.contains(kTab)) {
        if (line.size() <= m_widest)
            return false;
        m_widest = line.size();
        return true;
    }
    Kind& kind = m_kinds[kindOf(line)];
    const QStringList cells = line.split(kTab);
    bool moved = false;
    // The last cell sets no stop because nothing follows it. It only feeds the tails, and through
    // them the widest line, so its `moved` is dropped.
    for (qsizetype column = 0; column + 1 < cells.size(); ++column)
        widen(kind.widths, column, cells[column].size(), moved);
    bool ignored = false;
    widen(kind.tails, cells.size() - 1, cells.last().size(), ignored);
    // This is recomputed even when no stop moved, because the tails may have grown.
    const qsizetype widest = widestOf(kind);
    if (widest > m_widest) {
        m_widest = widest;
        moved = true;
    }
    return moved;
}

QString ActivityColumns::expanded(const QString& line) const {
    if (!line.contains(kTab))
        return line;
    const auto found = m_kinds.constFind(kindOf(line));
    const QStringList cells = line.split(kTab);
    QString text;
    for (qsizetype column = 0; column + 1 < cells.size(); ++column) {
        // A line not added yet has no stops of its own: its cells end where they end.
        const qsizetype width = found != m_kinds.cend() && column < found->widths.size()
                                    ? std::max(found->widths[column], cells[column].size())
                                    : cells[column].size();
        text += cells[column].leftJustified(width + kGap);
    }
    return text + cells.last();
}

void ActivityColumns::clear() {
    m_kinds.clear();
    m_widest = 0;
}

} // namespace limsbridge
