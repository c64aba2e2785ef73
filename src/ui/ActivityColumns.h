// Tab stops for the activity list. Lines carry TABs between their columns
// (the "Wrote Data" lines: time and variable, name, value; the statistics:
// label, figure). A stop is placed after the widest cell seen so far in its
// column, among the lines of the same kind: the lines that begin with the same
// word. So every "Wrote ..." line lines up with every other, whatever the
// facility or variable names, and a long line of another kind cannot push
// them apart. Stops only move right; the view is drawn anew when one does.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace limsbridge {

class ActivityColumns {
public:
    //! Takes a line's cells into the stops of its kind; true when a stop
    //! moved or the widest line grew, so that the view must be laid out anew.
    bool add(const QString& line);
    //! The line with each TAB replaced by blanks up to its kind's next stop.
    QString expanded(const QString& line) const;
    //! The length of the longest line as it is expanded now, in characters.
    qsizetype widest() const { return m_widest; }
    void clear();

    //! Blanks at least between a column's widest cell and the next column.
    static constexpr qsizetype kGap = 2;

private:
    struct Kind {
        //! Per column: the widest cell followed by a TAB.
        QList<qsizetype> widths;
        //! Per column: the widest cell that ends its line.
        QList<qsizetype> tails;
    };
    static QString kindOf(const QString& line);
    static qsizetype stop(const Kind& kind, qsizetype column);
    static qsizetype widestOf(const Kind& kind);

    QHash<QString, Kind> m_kinds;
    qsizetype m_widest = 0;
};

} // namespace limsbridge
