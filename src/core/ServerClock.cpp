/*
 * Measures how far the server clock runs from the local one through the GETSERVERTIME procedure,
 * and now applies that offset to the local clock. sync times only the second of two calls. It
 * stores the offset and round trip only once both fit in 32 bits, so a failed sync keeps the
 * previous values.
 */
#include "core/ServerClock.h"

#include "core/Clock.h"
#include "core/WallClock.h"
#include "platform/DbCommand.h"
#include "platform/DbConnection.h"
#include "platform/DbValue.h"

#include <limits>

namespace limsbridge {

namespace {

bool fitsInSeconds(qint64 seconds) {
    return seconds >= std::numeric_limits<qint32>::min() && seconds <= std::numeric_limits<qint32>::max();
}

} // namespace

QDateTime ServerClock::now() const {
    return WallClock::AddSeconds(Clock::now(), m_offsetSeconds);
}

bool ServerClock::sync(DbConnection& connection) {
    try {
        DbCommand command(connection, QStringLiteral("GETSERVERTIME"));
        DbParameter& dateOut =
            command.Append(QStringLiteral("date_out"), DbDataType::Date, DbParameterDirection::Output);
        // The first call only warms the connection up; the second is timed.
        command.Execute();
        const QDateTime t1 = Clock::now();
        command.Execute();
        const QDateTime t2 = Clock::now();
        if (DbValue::isNull(dateOut.Value()))
            return false;
        const QDateTime serverTime = DbValue::dateOf(dateOut.Value());
        if (!serverTime.isValid())
            return false;
        const qint64 roundTrip = WallClock::WholeSecondsBetween(t1, t2);
        // The offset is counted from the time taken just before the timed call, with no correction
        // for the round trip. For example, local t1 at 10:00:00 and server time 10:00:05 give 5.
        const qint64 offset = WallClock::WholeSecondsBetween(t1, serverTime);
        if (!fitsInSeconds(roundTrip) || !fitsInSeconds(offset))
            return false;
        m_roundTripSeconds = qint32(roundTrip);
        m_offsetSeconds = qint32(offset);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace limsbridge
