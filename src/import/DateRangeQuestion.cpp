#include "import/DateRangeQuestion.h"

#include "import/DateRangeShortcuts.h"

#include "core/Clock.h"
#include "core/ServerClock.h"
#include "core/WallClock.h"

#include <QtGlobal>

namespace limsbridge {

namespace {

DateRange preselected(const QDateTime& base) {
    const QString name = QString::fromLatin1(kDateRangeShortcuts[kDefaultDateRangeShortcut].name);
    return *DateRangeForShortcut(name, base);
}

} // namespace

DateRangeAnswer HeadlessDateRangeQuestion::AskDateRange() {
    const DateRange range = preselected(Clock::now());
    return DateRangeAnswer{false, range.start, range.end};
}

DateRangeAnswer HeadlessDateRangeQuestion::AskDateRangeUtc(qint32 /*collectorTimeZoneId*/,
                                                           double collectorOffset, double interfaceOffset,
                                                           ServerClock& serverClock) {
    // The dialog opens on the collector's zone: the server's clock moved from
    // this computer's zone into the collector's, and its values are turned
    // back into UTC by the collector's offset when confirmed.
    const QDateTime base = WallClock::AddMinutes(serverClock.now(), collectorOffset - interfaceOffset);
    const DateRange range = preselected(base);
    return DateRangeAnswer{false, WallClock::AddMinutes(range.start, -collectorOffset),
                           WallClock::AddMinutes(range.end, -collectorOffset)};
}

} // namespace limsbridge
