/*
 * Does the arithmetic on a UTC copy carrying the same date and time fields, so no daylight
 * transition can come between, then rebuilds plain local values from the shifted fields.
 */
#include "core/WallClock.h"

namespace limsbridge::WallClock {

QDateTime Key(const QDateTime& t) {
    return QDateTime(t.date(), t.time(), Qt::UTC);
}

QDateTime AddSeconds(const QDateTime& t, qint64 seconds) {
    const QDateTime shifted = Key(t).addSecs(seconds);
    // Rebuilding from the fields drops the UTC marking, so the caller gets back a value with the
    // default local spec.
    return QDateTime(shifted.date(), shifted.time());
}

QDateTime AddMinutes(const QDateTime& t, double minutes) {
    return AddSeconds(t, qRound64(minutes * 60.0));
}

qint64 WholeSecondsBetween(const QDateTime& a, const QDateTime& b) {
    const auto toSecond = [](const QDateTime& t) {
        // Milliseconds are dropped first: 10:00:00.900 to 10:00:01.100 gives 1, not 0.
        return Key(QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second())));
    };
    return toSecond(a).secsTo(toSecond(b));
}

} // namespace limsbridge::WallClock
