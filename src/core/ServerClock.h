// The database server's clock as this program sees it: how far it runs from
// ours, measured by asking the server. A run keeps one; whoever measures it
// (the UTC date-range question) and whoever reads it (the additional-info
// time stamps, the date range's "now") share the run's.
#pragma once

#include <QDateTime>

namespace limsbridge {

class DbConnection;

class ServerClock {
public:
    //! Local now plus the offset.
    QDateTime now() const;

    //! Asks the server's time with GETSERVERTIME on the connection and sets
    //! the offset and the round trip. Never raises: any failure returns
    //! false and leaves both as they were.
    bool sync(DbConnection& connection);

    //! Database server time minus local time, in seconds (0 until a sync succeeds).
    qint32 offsetSeconds() const { return m_offsetSeconds; }
    //! Duration of the second server time query of the last successful sync, in seconds.
    qint32 roundTripSeconds() const { return m_roundTripSeconds; }
    //! For a clock whose offset is known (tests, a second run of the same window).
    void setOffsetSeconds(qint32 seconds) { m_offsetSeconds = seconds; }

private:
    qint32 m_offsetSeconds = 0;
    qint32 m_roundTripSeconds = 0;
};

} // namespace limsbridge
