/*
 * Computes the start and end of a named date-range shortcut relative to a base time, by finding
 * the name in kDateRangeShortcuts and applying its rule. Most boundaries are midnights built from
 * date fields. Today, yesterday-and-today and all end at the base time cut to the minute, and last
 * hour ends on the hour.
 */
#include "import/DateRangeShortcuts.h"

namespace limsbridge {

namespace {

// The ranges are built from date and time fields only, so a daylight-saving
// change of the process's own zone never moves a boundary off midnight.
QDateTime dayOf(const QDate& date) {
    return QDateTime(date, QTime(0, 0));
}

QDateTime toTheMinute(const QDateTime& base) {
    // 14:37:52 becomes 14:37:00.
    return QDateTime(base.date(), QTime(base.time().hour(), base.time().minute()));
}

QDate firstOfQuarter(const QDate& date) {
    // Month 8 gives 3*2+1 = 7, so the first of July.
    return QDate(date.year(), 3 * ((date.month() - 1) / 3) + 1, 1);
}

const DateRangeShortcut* findShortcut(const QString& name) {
    // Names match regardless of case.
    QString wanted = name.toUpper();
    // The list keeps its historical spelling; the correct one is accepted too.
    if (wanted == QLatin1String("LAST QUARTER"))
        wanted = QStringLiteral("LAST QUATER");
    else if (wanted == QLatin1String("QUARTER TO DATE"))
        wanted = QStringLiteral("QUATER TO DATE");
    for (const DateRangeShortcut& shortcut : kDateRangeShortcuts)
        if (wanted == QLatin1String(shortcut.name))
            return &shortcut;
    return nullptr;
}

} // namespace

std::optional<DateRange> DateRangeForShortcut(const QString& name, const QDateTime& base) {
    const DateRangeShortcut* shortcut = findShortcut(name);
    // An unknown name or an invalid base gives no range.
    if (!shortcut || !base.isValid())
        return std::nullopt;
    const QDate day = base.date();
    const QDate firstOfMonth(day.year(), day.month(), 1);
    switch (shortcut->rule) {
    case DateRangeRule::LastHour: {
        const QDateTime hour(day, QTime(base.time().hour(), 0));
        // The hour is stepped back on UTC fields and the result re-read as plain fields. A base of
        // 00:20 gives 23:00 the day before up to 00:00.
        const QDateTime before = QDateTime(day, hour.time(), Qt::UTC).addSecs(-3600);
        return DateRange{QDateTime(before.date(), before.time()), hour};
    }
    case DateRangeRule::Today:
        return DateRange{dayOf(day), toTheMinute(base)};
    case DateRangeRule::Yesterday:
        return DateRange{dayOf(day.addDays(-1)), dayOf(day)};
    case DateRangeRule::YesterdayAndToday:
        return DateRange{dayOf(day.addDays(-1)), toTheMinute(base)};
    case DateRangeRule::LastMonth:
        return DateRange{dayOf(firstOfMonth.addMonths(-1)), dayOf(firstOfMonth)};
    case DateRangeRule::MonthToDate:
        // Ends at today's midnight, not at the base time; quarter and year to date do the same.
        return DateRange{dayOf(firstOfMonth), dayOf(day)};
    case DateRangeRule::LastQuarter: {
        // The quarter of B three months back; it ends where B's quarter begins.
        const QDate previous = firstOfQuarter(firstOfMonth.addMonths(-3));
        return DateRange{dayOf(previous), dayOf(previous.addMonths(3))};
    }
    case DateRangeRule::QuarterToDate:
        return DateRange{dayOf(firstOfQuarter(day)), dayOf(day)};
    case DateRangeRule::LastYear:
        return DateRange{dayOf(QDate(day.year() - 1, 1, 1)), dayOf(QDate(day.year(), 1, 1))};
    case DateRangeRule::YearToDate:
        return DateRange{dayOf(QDate(day.year(), 1, 1)), dayOf(day)};
    case DateRangeRule::DaysBack:
        // With days 7 and daysAgo 0, a base of 10 Mar gives 3 Mar to 10 Mar at midnight; daysAgo
        // moves both ends back.
        return DateRange{dayOf(day.addDays(-shortcut->days - shortcut->daysAgo)),
                         dayOf(day.addDays(-shortcut->daysAgo))};
    case DateRangeRule::All:
        return DateRange{dayOf(QDate(1970, 1, 1)), toTheMinute(base)};
    }
    // Reached only for a rule value that no case handles.
    return std::nullopt;
}

} // namespace limsbridge
