/*
 * Works out the host's UTC offset in seconds from the zone's bias figures and converts local times
 * to UTC with it. For a given moment, daylight time is decided by fixed rules: the Australian rule
 * for the two listed zone names, the US rule otherwise. An invalid time raises error 13, and an
 * offset outside 32 bits raises error 6.
 */
#include "core/TimeUtilities.h"

#include "core/Clock.h"
#include "core/WallClock.h"
#include "platform/RaisedError.h"
#include "platform/SystemTimeZone.h"

#include <limits>

namespace limsbridge {

namespace {

// The ordering key of a whole hour of a day.
QDateTime wallClock(const QDate& date, int hour) {
    return WallClock::Key(QDateTime(date, QTime(hour, 0)));
}

void requireValid(const QDateTime& t) {
    if (!t.isValid())
        throw RaisedError(13, QStringLiteral("Type mismatch"));
}

qint32 checkedSeconds(qint64 seconds) {
    if (seconds < std::numeric_limits<qint32>::min() || seconds > std::numeric_limits<qint32>::max())
        throw RaisedError(6, QStringLiteral("Overflow"));
    return qint32(seconds);
}

// Sunday is day 7 in Qt's numbering.
QDate firstSundayOnOrAfter(const QDate& date) {
    // Moves forward (7 - dayOfWeek) % 7 days: a Sunday stays, a Monday moves 6.
    return date.addDays((7 - date.dayOfWeek()) % 7);
}

// Moves back dayOfWeek % 7 days: a Sunday stays, a Saturday goes back 6.
QDate lastSundayOnOrBefore(const QDate& date) {
    return date.addDays(-(date.dayOfWeek() % 7));
}

// The zones whose daylight time follows the Australian rule, by the
// standard names the zone reports.
bool followsAustralianRule(const QString& standardName) {
    const QString name = CutAtNul(standardName).trimmed();
    return name == QLatin1String("Cen. Australia Standard Time") ||
           name == QLatin1String("AUS Eastern Standard Time");
}

} // namespace

// A bias of 300 with a daylight bias of -60, while daylight is in effect, gives -18000 + 3600 =
// -14400 seconds.
qint32 UtcOffsetSeconds() {
    const TimeZoneInformation zone = SystemTimeZone::information(Clock::now());
    qint64 offset = -qint64(zone.Bias) * 60;
    if (zone.DaylightInEffect && zone.HasDaylightDate)
        offset -= qint64(zone.DaylightBias) * 60;
    return checkedSeconds(offset);
}

qint32 UtcOffsetSeconds(const QDateTime& local) {
    requireValid(local);
    // The zone's current settings, as the operating system reports them today;
    // only the daylight question is answered for the moment given.
    const TimeZoneInformation zone = SystemTimeZone::information(Clock::now());
    qint64 offset = -qint64(zone.Bias) * 60;
    // HasDaylightDate is not consulted here; DaylightBias applies whenever the chosen rule says
    // yes.
    const bool daylight =
        followsAustralianRule(zone.StandardName) ? IsAusDaylightTime(local) : IsUsDaylightTime(local);
    if (daylight)
        offset -= qint64(zone.DaylightBias) * 60;
    return checkedSeconds(offset);
}

QDateTime LocalToUtc() {
    const QDateTime now = Clock::now();
    return WallClock::AddSeconds(now, -qint64(UtcOffsetSeconds()));
}

QDateTime LocalToUtc(const QDateTime& local) {
    return WallClock::AddSeconds(local, -qint64(UtcOffsetSeconds(local)));
}

// From 2007 the season runs from the second Sunday of March to the first Sunday of November at
// 02:00. For 2024 that is 10 March to 3 November, with the start included and the end excluded.
bool IsUsDaylightTime(const QDateTime& t) {
    requireValid(t);
    const int year = t.date().year();
    QDateTime start;
    QDateTime end;
    if (year < 2007) {
        start = wallClock(firstSundayOnOrAfter(QDate(year, 4, 1)), 2);
        end = wallClock(lastSundayOnOrBefore(QDate(year, 10, 31)), 2);
    } else {
        start = wallClock(firstSundayOnOrAfter(QDate(year, 3, 8)), 2);
        end = wallClock(firstSundayOnOrAfter(QDate(year, 11, 1)), 2);
    }
    const QDateTime moment = WallClock::Key(t);
    if (moment >= end)
        return false;
    return moment >= start;
}

// From October a month belongs to this year's season, before it to last year's. March 2024 is
// checked against 1 October 2023 to 7 April 2024, both ends included.
bool IsAusDaylightTime(const QDateTime& t) {
    requireValid(t);
    const int year = t.date().year();
    QDateTime start;
    QDateTime end;
    if (t.date().month() >= 10) {
        start = wallClock(firstSundayOnOrAfter(QDate(year, 10, 1)), 0);
        end = wallClock(firstSundayOnOrAfter(QDate(year + 1, 4, 1)), 0);
    } else {
        start = wallClock(firstSundayOnOrAfter(QDate(year - 1, 10, 1)), 0);
        end = wallClock(firstSundayOnOrAfter(QDate(year, 4, 1)), 0);
    }
    const QDateTime moment = WallClock::Key(t);
    return start <= moment && moment <= end;
}

QString CutAtNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

} // namespace limsbridge
