/*
 * Answers the import's date-range questions with one of two modal dialogs over the owner. Each
 * method packs the dialog's cancel flag, start and end into a DateRangeAnswer after exec returns.
 */
#include "ui/DateRangeDialogs.h"

#include "ui/DateRangeDialog.h"
#include "ui/UtcDateRangeDialog.h"

namespace limsbridge {

DateRangeAnswer DateRangeDialogs::AskDateRange() {
    DateRangeDialog dialog(m_services, m_owner);
    dialog.loadControls();
    dialog.exec();
    return DateRangeAnswer{dialog.WasCancelled(), dialog.startValue(), dialog.endValue()};
}

DateRangeAnswer DateRangeDialogs::AskDateRangeUtc(qint32 collectorTimeZoneId, double collectorOffset,
                                                  double interfaceOffset, ServerClock& serverClock) {
    UtcDateRangeDialog dialog(m_services, m_owner);
    // The zone, the two offsets and the server clock are handed over before loadControls fills the
    // controls.
    dialog.Init(collectorTimeZoneId, collectorOffset, interfaceOffset, &serverClock);
    dialog.loadControls();
    dialog.exec();
    return DateRangeAnswer{dialog.WasCancelled(), dialog.InteractiveStart(), dialog.InteractiveEnd()};
}

} // namespace limsbridge
