// Arithmetic on wall-clock date-times: the plant database, the laboratory and
// the schedules all keep local times without a zone, so moving a time moves
// its date and time fields and nothing else. A daylight-saving change of the
// process's own zone in between never adds or loses an hour.
#pragma once

#include <QDateTime>

namespace limsbridge::WallClock {

//! t's fields moved by the seconds.
QDateTime AddSeconds(const QDateTime& t, qint64 seconds);
//! t's fields moved by the minutes, which may carry a fraction (rounded to the second).
QDateTime AddMinutes(const QDateTime& t, double minutes);
//! Whole seconds from a to b on their fields, both cut to the second first,
//! as a clock that shows whole seconds would read them.
qint64 WholeSecondsBetween(const QDateTime& a, const QDateTime& b);
//! A value that orders and compares moments by their fields alone.
QDateTime Key(const QDateTime& t);

} // namespace limsbridge::WallClock
